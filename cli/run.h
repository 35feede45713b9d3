#pragma once

namespace pathwrangle {

/// The whole run of the tool for the given command line: reads the options and the input,
/// then prints the bounds report or writes the rewritten file and reports. Returns the exit
/// status: 0 on success, help and the bounds report; 1 on an option error, a missing -i, an
/// unreadable input or a failed write, and when what was printed on standard output did not
/// reach it, except under -w, where the status is 0 exactly when the file was rewritten.
int run(int argc, char** argv);

}  // namespace pathwrangle
