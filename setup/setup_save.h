// The save step of the exit dialog: the path asked for, what the save
// changes shown, the file written, and the outcome handed to the host.
#ifndef LUMENIX_SETUP_SETUP_SAVE_H
#define LUMENIX_SETUP_SETUP_SAVE_H

#include <string>

// Whether path lies at or below directory, both taken as the files they
// name (symbolic links followed), component by component: /opt/lumenix-old
// is not under /opt/lumenix.
bool sunder(const std::string &path, const std::string &directory);

// The path "Exit with save" proposes: the configuration file the host
// names, unless it lies under the server home (the bundled example); then
// the system's own place.
std::string sproposedpath();

// Asks for the path, shows what the save changes and writes the
// configuration; ends the tool through texit once written (or when the file
// already holds it). Returns when the user went back or the save failed,
// which the user has then been shown. readProblems: the configuration was
// read with problems, so saving over its file carries that warning.
void ssavestep(bool readProblems);

#endif
