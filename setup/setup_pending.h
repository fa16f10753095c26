// Operations of the setup tool that other units provide. Declared weak
// while those units are being built, so the entry runs without them: a
// missing query is skipped.
#ifndef LUMENIX_SETUP_SETUP_PENDING_H
#define LUMENIX_SETUP_SETUP_PENDING_H

void squeryboards() __attribute__((weak));
void squerymonitors() __attribute__((weak));

#endif
