// Power saving of the first screen: the EnergyStar/DPMS value.
#ifndef LUMENIX_SETUP_SDPMS_H
#define LUMENIX_SETUP_SDPMS_H

// Entry 0 is power saving off, entry 1 on.
inline constexpr const char *dpms[] = {"Off", "On"};

// Sets main-menu value 6 from the first screen's energyStar flag.
void squerydpms();

// The power-saving page: Enter on "On" sets the energyStar flag, on "Off"
// clears it.
void sselectdpms();

#endif
