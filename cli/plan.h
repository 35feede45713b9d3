#pragma once

#include <string>

#include "cli/options.h"
#include "platform/line_reader.h"
#include "rewrite/offsets.h"
#include "rewrite/placement.h"
#include "rewrite/scale_factors.h"

namespace pathwrangle {

/// What the run knows of its input once it is open.
struct InputFacts {
  bool standardInput = false;  ///< read from standard input ("-")
  bool regularFile = false;    ///< a regular file, not a pipe, FIFO, terminal or device
  /// The input's path with symbolic links resolved, for rewriting it in place.
  std::string resolvedPath;
};

/// What a run does, worked out from its options and its input before anything is written.
struct RunPlan {
  enum class Mode {
    kDump,       ///< measure the input and print its extent; write nothing
    kTransform,  ///< rewrite the input
  };
  enum class Output {
    kNone,            ///< dump mode: nothing is written
    kFile,            ///< a file at outputPath, replaced whole
    kInPlace,         ///< the input file itself at outputPath, keeping its permission bits
    kStandardOutput,  ///< standard output, as the lines are rewritten
  };
  Mode mode = Mode::kDump;
  Output output = Output::kNone;
  std::string inputPath;
  std::string outputPath;
  Offsets offsets;
  /// The factor the requested scale means (see effectiveFactor).
  float factor = 1.0f;
  ScaleFactors factors;
  bool keepComments = false;
  /// -k, or -w, which implies it: the input is read as bytes and every byte the run does not
  /// move is written as read.
  bool keep = false;
  /// The file is translated: -t was given, whatever its keys.
  bool translating = false;
  /// The factor is not 1, so words are multiplied.
  bool scaling = false;
  /// The run says that no scale applies: a translation, or -s 100, with a factor of 1 (not a
  /// run that only turns, mirrors or places).
  bool defaultScaleNotice = false;
  /// The output is named and reported as scaled: when scaling, and when -s 100 stands alone.
  bool scaledName = false;
  /// -p with a scale: only X and Y (and their arc words) are scaled, E with them; arcs outside
  /// the XY plane are refused.
  bool planar = false;
  /// -p was given with no scale to apply: the run says so once and goes on without it.
  bool planarUnused = false;
  /// -j: the JSON report goes to standard output, of the input in dump mode and of the
  /// rewritten program in place of the success lines otherwise.
  bool json = false;
  /// -g: the SVG picture of the path goes to this file (empty for none): of the input in
  /// dump mode, of the rewritten path over the input's otherwise.
  std::string previewPath;
  /// -w with nothing to rewrite: the file is left as it is and the run says so on standard
  /// error, in place of the extent report, with status 0.
  bool inPlaceUnused = false;
  /// No notices, warnings or success lines.
  bool quiet = false;
  /// Every line for the user goes to standard error: standard output holds G-code, or with -w
  /// a slicer shows standard error alone.
  bool messagesToStandardError = false;
  /// --align or --center: the job is placed after the other edits, the file read twice; the
  /// output is named with '_placed' unless it is scaled.
  std::optional<PlaceRequest> place;
  /// --within: every move of the result must stay in this box.
  std::optional<WithinBox> within;
  /// -r or -m: the XY plane is turned or mirrored (see ScaleFactors::plane); the output's name
  /// ends in what they did.
  bool turning = false;
  bool mirroring = false;
  /// The result of -s meets Z words: refused when the factor is negative and -p not given.
  bool refuseNegativeZ = false;
  /// Where the tool stands is followed without a turn or mirror too, for polar words that
  /// count from there (see LineTransformer::followPositions): set for a second pass over a
  /// file whose first was refused for want of it.
  bool followPositions = false;
  /// The threads that rewrite or measure the lines: -J, or the cores the run may use.
  unsigned threads = 1;
  /// --limits: the time estimate's limits named on the command line.
  LimitValues limits;
  /// Why the run cannot go on, as a usage error; empty when it can.
  std::string refusal;
};

/// The factor a requested scale means: 1.0 stays 1.0; a whole number is a percentage (150
/// gives 1.5, 2 gives 0.02); anything with a fractional part, or beyond the 32-bit integer
/// range, is the factor itself (2.5 gives 2.5).
float effectiveFactor(float requestedScale);

/// True when `options` ask for the input to be rewritten: a -t, --align, --center, -r or -m,
/// or a requested scale other than exactly 1.
bool rewrites(const Options& options);

/// The plan for `options`, which must name an input. Dump mode when the requested scale is
/// exactly 1 and neither -t nor --align nor --center was given, -o and -w being of no use then;
/// transform mode otherwise, writing to -o's path (standard output for "-"), over the input with
/// -w, to standard output when the input is standard input or not a regular file, and else beside
/// the input.
RunPlan planRun(const Options& options, const InputFacts& input);

/// Opens `*again` on the file `input` has open, from its start, its bytes kept as `plan` says;
/// false, with `*error` set, when it cannot.
bool openAgainAsPlanned(const RunPlan& plan, const LineReader& input, LineReader* again,
                        std::string* error);

}  // namespace pathwrangle
