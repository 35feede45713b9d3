#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/job_estimate.h"
#include "rewrite/offsets.h"
#include "rewrite/placement.h"
#include "rewrite/plane_map.h"

namespace pathwrangle {

/// The run's settings as the command line gives them.
struct Options {
  /// The input: -i's argument, or the operand after the options; "-" is standard input.
  std::optional<std::string> inputPath;
  Offsets offsets;  ///< empty when -t was not given
  float requestedScale = 1.0f;
  bool keepComments = false;
  /// -o: where the rewritten file goes; "-" is standard output.
  std::optional<std::string> outputPath;
  bool inPlace = false;  ///< -w: rewrite the input file itself
  bool keep = false;     ///< -k: keep every byte the run does not move
  bool quiet = false;    ///< -q: no notices, warnings or success lines
  bool planar = false;   ///< -p: scale the drawing in the XY plane only
  bool json = false;     ///< -j: print the JSON report of where the job goes
  /// -g: where the SVG picture of the toolpath goes.
  std::optional<std::string> previewPath;
  /// --align or --center: where the job's work box goes, after -t and -s.
  std::optional<PlaceRequest> place;
  /// --within: the box every move of the result must stay in.
  std::optional<WithinBox> within;
  /// -r and -m: the turn and mirror of the XY plane, after -s and before --align or --center.
  std::optional<TurnRequest> turn;
  std::optional<MirrorRequest> mirror;
  /// --whole: the printer's routines that a slicer marks move with the print.
  bool whole = false;
  /// -J: the threads to rewrite and measure with; the cores the run may use when not given.
  std::optional<unsigned> threads;
  /// --limits: the limits of the time estimate that -j gives.
  LimitValues limits;
};

enum class OptionsResult {
  kRun,      ///< the options were read; go on with the run
  kHelp,     ///< -h or --help: the help text was printed
  kVersion,  ///< -V or --version: the version line was printed
  kError,    ///< an option or usage error was reported on standard error
};

/// The input path that stands for standard input, and the output path for standard output.
inline constexpr std::string_view kStandardStream = "-";

/// Reads the options with getopt_long (short options "i:s:t:cho:wqpjg:Vkr:m:J:", and --help,
/// --version, --keep, --align, --center, --within, --threads and --whole), stopping at the first argument
/// that is not an option; that argument, if any, is the input when -i is not given. Prints the help
/// text for -h and the version for -V.
/// Reports on standard error, as one line each and before anything is read or written: the
/// C library's diagnostic followed by the tool's own message for an option error; a -s or -t
/// text that is not a number or not a finite one, or a -t key that no word can take; an input
/// given twice, more than one operand, and -w with standard input or with -o; a text of
/// --align, --center or --within that is none, both of --align and --center, and either of
/// them with an x or y amount of -t.
OptionsResult readOptions(int argc, char** argv, Options* options);

/// Prints the help text on standard output.
void printUsage();

}  // namespace pathwrangle
