#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tool/offsets.h"

namespace pathwrangle {

/// The run's settings as the command line gives them.
struct Options {
  std::optional<std::string> inputPath;
  Offsets offsets;  ///< empty when -t was not given
  float requestedScale = 1.0f;
  bool keepComments = false;
};

enum class OptionsResult {
  kRun,    ///< the options were read; go on with the run
  kHelp,   ///< -h: the help text was printed
  kError,  ///< an option error was reported on standard error
};

/// Reads the options with getopt and the option string "i:s:t:ch", stopping at the first
/// argument that is not an option. Prints the help text for -h, and the C library's
/// diagnostic followed by the tool's own message for an option error.
OptionsResult readOptions(int argc, char** argv, Options* options);

/// Prints the eight lines of help text on standard output.
void printUsage();

}  // namespace pathwrangle
