// One run of the program after the command line was accepted: the services (store, audio, host,
// assets, language, clock), then either the window or the script, then an orderly end.
#pragma once

#include "desktop/command_line.h"

namespace desktop {

// Returns the process exit status: 0, 1 (could not start: no asset pack, no window, an unusable
// data directory, a failed script command) or 2 (a bad script line).
int runSession(const CommandLine& options, const char* argv0);

}  // namespace desktop
