#pragma once

namespace pathwrangle {

/// The whole run of the tool for the given command line: reads the options and the input,
/// then prints the bounds report or writes the rewritten file and reports. Returns the exit
/// status: 0 on success, help and the bounds report; 1 on an option error, a missing -i, an
/// unreadable input or a failed write.
int run(int argc, char** argv);

}  // namespace pathwrangle
