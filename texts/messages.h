#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/GCode.h"

namespace pathwrangle::messages {

/// Every text the tool shows its user, in one place; the tests compare against these.

/// The closing line of every rewritten file: a move back to the origin, with no line break.
inline constexpr std::string_view kClosingLine = "G1 X0 Y0";

inline constexpr std::string_view kHelp =
    "Usage: pathwrangle -i <gcode file> [options]\n"
    "-i \tGcode file\n"
    "-t \t<x:,y:> Translate origin by n units.\n"
    "\texample:  -t x:-10,y:10. Moves all points 10 units to the left and 10 units up\n"
    "-s \tScale factor.\n"
    "\tvalues smaller than 1.0 decrease the dimension and values larger then 1.0 increases "
    "it.\n"
    "-c \tInclude comments in gcode file\n"
    "-h \tThis help\n"
    "-o \tOutput file instead of the name beside the input; - for standard output\n"
    "-w \tRewrite the input file in place (for slicer post-processing)\n"
    "-k \tKeep every byte not moved: lines, comments, number texts, line breaks (also --keep;\n"
    "\t-w implies it); only the numbers that change are rewritten, where they stand\n"
    "-q \tPrint no notices, warnings or success lines\n"
    "-p \tWith -s: scale in the XY plane only (Z, K and canned-cycle R kept, E scaled)\n"
    "-j \tPrint a JSON report of where the job goes (of the result, with -t or -s)\n"
    "-g \tWrite an SVG picture of the toolpath (over the input's, with -t or -s) to a file\n"
    "-V \tPrint the version (also --version; --help is -h)\n"
    "\tThe input may be given after the options instead of with -i; - reads standard input,\n"
    "\tand the result of standard input or a pipe goes to standard output unless -o says.\n"
    "\tWithout -t or -s nothing is written, so -o and -w do nothing.\n";

/// printf format of the line printed when no input is named; %s is the program name.
inline constexpr const char* kUsageFormat = "Usage: %s -i <gcode file> (-h for help)\n";

/// printf formats of the option errors that follow the C library's own diagnostic.
inline constexpr const char* kMissingArgumentFormat = "Option -%c requires an argument.\n";
inline constexpr const char* kUnknownOptionFormat = "Unknown option `-%c'.\n";
inline constexpr const char* kUnknownOptionByteFormat = "Unknown option character `\\x%x'.\n";
/// printf format for an unknown long option; %.*s is its name up to any '='.
inline constexpr const char* kUnknownLongOptionFormat = "Unknown option `%.*s'.\n";

/// Usage errors, each printed as one line behind the program's name.
inline constexpr std::string_view kOneInput = "only one input file can be given";
/// Why a run with an option after its input file is refused: reading options stops at the file.
inline std::string optionAfterInput(std::string_view option, std::string_view input) {
  return "options go before the input file: '" + std::string(option) + "' comes after '" +
         std::string(input) + "'";
}
inline constexpr std::string_view kInputTwice =
    "the input is given with -i and as an operand: give it once";
inline constexpr std::string_view kInPlaceAndOutput =
    "-w rewrites the input itself: it takes no -o";
inline constexpr std::string_view kJsonAndGCode =
    "-j prints its report on standard output, which holds the G-code here: give -o a file";
/// The line of a -w run that asks for no change: a slicer's profile left half set up must not
/// fail the export, so this is a notice, not an error.
inline std::string nothingToRewrite(std::string_view input) {
  return "-w has nothing to rewrite: '" + std::string(input) +
         "' is left as it was; give -t, -s, -r, -m, --align or --center to change it";
}
inline constexpr std::string_view kInPlaceNeedsAFile =
    "-w rewrites a file in place: it cannot take standard input or a pipe";

/// The notice of -p when there is no scale to apply.
inline constexpr std::string_view kPlanarUnused =
    "Planar scaling (-p) changes nothing without a scale other than 100%";
/// Why a -p run is refused: the line of the first arc it cannot keep.
inline std::string planarArc(unsigned long long line) {
  return "-p cannot scale the arc on line " + std::to_string(line) +
         ": it is in the XZ or YZ plane (G18 or G19), where only a scale alike on all axes "
         "keeps an arc";
}

inline constexpr std::string_view kPreviewOverInput =
    "-g names the input or the output file: give the picture a file of its own";
/// Why the picture of -g could not be written; the reason follows.
inline constexpr std::string_view kPreviewFailed = "cannot write the preview: ";
/// What follows that reason when the G-code was written all the same, to `where`.
inline std::string gcodeWrittenAnyway(std::string_view where) {
  return "; the G-code was written, to " + std::string(where);
}
/// What follows it with -w, where the file is put in place only once the picture is written.
inline std::string inputLeftAsItWas(std::string_view input) {
  return "; '" + std::string(input) + "' was left as it was";
}

/// Why a -s or -t amount is refused.
inline constexpr std::string_view kNotANumber = "not a number";
inline constexpr std::string_view kNotFinite = "not a finite number";
inline std::string invalidScale(std::string_view text, std::string_view why) {
  return "invalid scale '" + std::string(text) + "': " + std::string(why);
}
inline std::string invalidOffset(std::string_view piece, std::string_view why) {
  return "invalid offset '" + std::string(piece) + "': " + std::string(why);
}
inline std::string invalidOffsetKey(std::string_view piece, std::string_view key) {
  return invalidOffset(piece, "'" + std::string(key) + "' is not one of X Y Z I J K R P F E");
}

/// Why the input is refused: %s is its name.
inline std::string binaryGCode(std::string_view name) {
  return "'" + std::string(name) + "' is binary G-code; export plain text G-code";
}

/// The start of the logged message when the input cannot be read; the reason follows.
inline constexpr std::string_view kInputError = "Error opening input: ";

inline constexpr std::string_view kDumpHeading =
    "No '-t' or '-s' switch. Dumping information about the gcode:";
inline constexpr std::string_view kDefaultScale =
    "Using default scale factor of 100% (aka no scaling). Use -s switch to override";
/// The warning printed once when negative X, Y or Z values are scaled.
inline constexpr std::string_view kNegativeValue = kNegativeDirectionalWarning;
/// The line after it: how many values were scaled, and the number of the first line that held
/// one.
inline std::string negativeValuesScaled(unsigned long long values, unsigned long long line) {
  return "Warning: negative directional values scaled: " + std::to_string(values) +
         ", the first on line " + std::to_string(line);
}
inline constexpr std::string_view kTranslated = "Gcode succesfully translated.";
inline constexpr std::string_view kScaled = "Gcode succesfully scaled.";
inline constexpr std::string_view kSaveFailed = "An error occured while saving the new file.";

/// Where output may not go, and what may not be written.
/// Why a rewritten line is refused: the line where a finite value overflowed.
inline std::string notFiniteResult(unsigned long long line) {
  return "cannot rewrite line " + std::to_string(line) +
         ": a value there becomes too large for a 32-bit float (inf or nan), which no "
         "controller can run";
}

/// Placing the job: units on amounts, --align, --center and --within.
/// Why an amount is refused when text other than a unit follows its number.
inline constexpr std::string_view kNotAUnit = "only mm or in may follow the number";
inline constexpr std::string_view kPlaceHelp =
    "\tAmounts of -t, --align, --center and --within may end in mm or in (x:10mm,y:0.5in);\n"
    "\twithout a unit they are in the file's units (G20 or G21).\n"
    "--align X,Y \tMove the job so that the lower-left corner of its work box is at X,Y\n"
    "--center X,Y \tMove the job so that the centre of its work box is at X,Y\n"
    "\tBoth come after -t and -s, read the file twice, and take no x or y amount of -t.\n"
    "--within X0:X1,Y0:Y1[,Z0:Z1] \tRefuse the result if a move leaves this box\n"
    "\tWith --align or --center a file is written too; --within alone checks the input.\n"
    "--whole \tMove the printer's start and end G-code that a slicer marks with the print\n";
inline std::string invalidPlace(std::string_view option, std::string_view text,
                                std::string_view why) {
  return "invalid " + std::string(option) + " '" + std::string(text) + "': " + std::string(why);
}
/// printf format for a long option given no argument; %s is its name.
inline constexpr const char* kMissingLongArgumentFormat = "Option --%s requires an argument.\n";
inline constexpr std::string_view kPlaceNeedsTwoAmounts = "give two amounts, X,Y";
inline constexpr std::string_view kWithinNeedsRanges =
    "give X0:X1,Y0:Y1 or X0:X1,Y0:Y1,Z0:Z1, each low below high";
inline constexpr std::string_view kAlignAndCenter =
    "--align and --center each say where the job goes: give one of them";
inline constexpr std::string_view kPlaceAndMove =
    "--align and --center say where the job goes: -t may only move z with them";
inline constexpr std::string_view kPlaceNeedsAFile =
    "--align and --center read the input twice: they cannot take standard input or a pipe";
inline constexpr std::string_view kWithinNeedsAFile =
    "--within with the G-code on standard output checks the whole file first: it cannot take "
    "standard input or a pipe there";
/// The success line of a run that placed the job; `shift` is the move it applied, such as
/// "X12.5 Y-3.2".
inline std::string placed(std::string_view shift) {
  return "Gcode placed where asked, moved by " + std::string(shift) + " mm.";
}
/// The line of a dump-mode --within run whose job fits.
inline constexpr std::string_view kFits = "The job fits within the box.";
/// Where the result first leaves the box of --within: "line 1234: X reaches 231.4, 11.4
/// beyond 220".
inline std::string leavesBox(unsigned long long line, char axis, std::string_view value,
                             std::string_view beyond, std::string_view limit) {
  return "line " + std::to_string(line) + ": " + std::string(1, axis) + " reaches " +
         std::string(value) + ", " + std::string(beyond) + " beyond " + std::string(limit);
}

/// printf formats of the six lines of the bounds report.
inline constexpr const char* kMinX = "Min X-offset value: %f\n";
inline constexpr const char* kMaxX = "Max X-offset value: %f\n";
inline constexpr const char* kMinY = "Min Y-offset value: %f\n";
inline constexpr const char* kMaxY = "Max Y-offset value: %f\n";
inline constexpr const char* kWidth = "Max width: %fmm\n";
inline constexpr const char* kHeight = "Max height: %fmm\n";
/// The same two for a file whose positions are all in inches (G20).
inline constexpr const char* kWidthInches = "Max width: %fin\n";
inline constexpr const char* kHeightInches = "Max height: %fin\n";
/// The line after them for a file whose positions are in both units.
inline constexpr std::string_view kMixedUnits =
    "The file mixes G20 and G21: the values are in millimetres, those given in inches converted";
/// The report of a file without X or Y positions (an empty one, say), in place of the six lines.
inline constexpr std::string_view kNoMoves =
    "The file has no X or Y moves: there is no extent to report";
/// The line in place of the numbers of an axis that no move names.
inline std::string noPositions(char axis) {
  return "No move names " + std::string(1, axis) + ": there is no " + std::string(1, axis) +
         " extent to report";
}

// Distances that are no positions: NURBS blocks.
/// printf format of the warning that NURBS blocks were kept as written; %llu is the number of
/// the first such line.
inline constexpr const char* kNurbsLinesFormat =
    "Warning: NURBS lines (G5.2 to G5.3) were left unchanged, the first on line %llu\n";

/// The words of the preview picture's legend and labels.
inline constexpr std::string_view kLegendCut = "cut";
inline constexpr std::string_view kLegendExtrusion = "extrusion";
inline constexpr std::string_view kLegendRapid = "rapid";
inline constexpr std::string_view kLegendTravel = "travel";
inline constexpr std::string_view kLegendTool = "tool ";
inline constexpr std::string_view kLegendBefore = "before";
inline constexpr std::string_view kLegendAfter = "after: ";
inline constexpr std::string_view kLegendBox = "box of the cuts";
inline constexpr std::string_view kLegendUnevaluated = "not evaluated (parameters, expressions)";
inline constexpr std::string_view kLegendGrid = "grid ";
/// The estimate in the legend: "estimated 1h 2m 3s, filament 426.99 mm".
inline constexpr std::string_view kLegendEstimate = "estimated ";
inline constexpr std::string_view kLegendFilament = "filament ";
/// printf format of the note of a picture whose budget made it coarser than a pixel.
inline constexpr const char* kLegendLoosenedFormat = "drawn to within %.0f pixels";

// Words the controller works out: parameters and expressions.
/// printf format of the count of lines with parameters or expressions left unchanged though
/// they may hold words that move, and the number of the first.
inline constexpr const char* kParameterLinesFormat =
    "Warning: lines with parameters or expressions were left unchanged: %llu, the first on line "
    "%llu\n";
/// printf format of the count of words written with the run's edit around their parameter or
/// expression, for the controller to work out.
inline constexpr const char* kWrappedWordsFormat =
    "Words the controller will move (parameters and expressions): %llu\n";

/// The words of the preview picture's machine's area, the box of --within.
inline constexpr std::string_view kLegendArea = "machine's area (--within)";
inline constexpr std::string_view kLegendAreaInches = "for lines in inches";
inline constexpr std::string_view kLegendLeaving = "leaves the machine's area";
inline constexpr std::string_view kLegendRoutine = "printer's start and end G-code, kept";
inline constexpr std::string_view kLegendJobLeaves = "the job leaves it";
inline constexpr std::string_view kLegendJobFits = "the job stays in it";

/// Turning and mirroring the job: -r and -m, and the traps of -s.
inline constexpr std::string_view kTurnHelp =
    "-r DEG[@X,Y] \tTurn the XY plane counter-clockwise by DEG degrees about 0,0 or X,Y\n"
    "-m x[@C]|y[@C] \tMirror the job about the line X=C or Y=C (C is 0 if not given)\n"
    "\tOrder of a run: -t, -s (-p), -r, -m, then --align or --center.\n";
inline constexpr std::string_view kThreadsHelp =
    "-J N \tRewrite and measure on N threads (also --threads); 1 reads the file line after\n"
    "\tline on one; the default is one for each core the run may use\n";
/// The most threads -J takes.
inline constexpr unsigned kMostThreads = 1024;
inline std::string invalidThreads(std::string_view text) {
  return "invalid thread count '" + std::string(text) + "': give a whole number from 1 to " +
         std::to_string(kMostThreads);
}
inline std::string invalidTurn(std::string_view text, std::string_view why) {
  return "invalid turn '" + std::string(text) + "': " + std::string(why);
}
inline std::string invalidMirror(std::string_view text, std::string_view why) {
  return "invalid mirror '" + std::string(text) + "': " + std::string(why);
}
inline std::string invalidLimit(std::string_view piece, std::string_view why) {
  return "invalid limit '" + std::string(piece) + "': " + std::string(why);
}
inline constexpr std::string_view kLimitNeedsAName = "give NAME=VALUE, as the JSON report names it";
inline constexpr std::string_view kLimitNotANumber = "give a finite number, 0 or more";
inline constexpr std::string_view kLimitNotARatio = "give a ratio, 0 or more and below 1";
inline constexpr std::string_view kMirrorNeedsAnAxis = "give x or y, then @C if wanted";
inline constexpr std::string_view kTurnNeedsACentre = "give the centre as @X,Y";
/// Why a turned run is refused: the line that names one of X and Y where the other is not
/// known.
inline std::string unknownPosition(unsigned long long line) {
  return "cannot turn line " + std::to_string(line) +
         ": it names one of X and Y, and where the other stands is not known yet; give both "
         "X and Y on the first move (or turn by a multiple of 180 degrees, or mirror)";
}
inline std::string turnedArc(unsigned long long line) {
  return "cannot turn the arc on line " + std::to_string(line) +
         ": it is in the XZ or YZ plane (G18 or G19), which a turn of XY takes out of its plane";
}
/// Why a turned or mirrored run is refused: the line whose X, Y, I or J words are parameters
/// or expressions, which the map would mix with each other.
inline std::string mappedParameters(unsigned long long line) {
  return "cannot turn or mirror line " + std::to_string(line) +
         ": its X, Y, I or J words hold parameters or expressions, which the controller works "
         "out; give their values as numbers to turn or mirror the job";
}
inline std::string lineTooLong(unsigned long long line) {
  return "cannot turn or mirror line " + std::to_string(line) + ": it has too many words";
}
/// The success lines of a run that turned or mirrored the job.
inline constexpr std::string_view kTurned = "Gcode turned.";
inline constexpr std::string_view kMirrored = "Gcode mirrored.";
/// The traps of -s.
inline constexpr std::string_view kZeroScale =
    "-s 0 would put every coordinate at 0: give a scale other than 0";
inline std::string negativeScaleWithZ(unsigned long long line) {
  return "a negative scale negates Z too (line " + std::to_string(line) +
         "), driving the rapids into the stock: scale X and Y only with -p, or turn with "
         "-r 180, or mirror with -m";
}
/// The notice for a whole-number scale `n` from 2 to 9, which is read as a percentage.
inline std::string percentScale(int n) {
  const std::string times = n == 2 ? "twice" : std::to_string(n) + " times";
  return "-s " + std::to_string(n) + " is read as " + std::to_string(n) + "%; for " + times +
         " the size write -s " + std::to_string(n * 100);
}
/// The notice that names the printer's routines kept where they are: their first and last
/// lines, each pair a range.
inline std::string routinesKept(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& lines) {
  std::string ranges;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) ranges += i + 1 == lines.size() ? " and " : ", ";
    ranges += std::to_string(lines[i].first);
    if (lines[i].second != lines[i].first) ranges += "-" + std::to_string(lines[i].second);
  }
  return "The printer's start and end G-code stay where they are (line" +
         std::string(lines.size() == 1 && lines[0].first == lines[0].second ? " " : "s ") + ranges +
         "); --whole moves them too";
}
inline constexpr std::string_view kExtrusionNotScaled =
    "The file extrudes (E words): -s without -p scales Z but not E, so every layer is over- or "
    "under-extruded; use -p to scale X, Y and E";

/// Why a run is refused on a line of LinuxCNC's polar words ('@' distance, '^' angle), which
/// count from the origin the run moves: "cannot move line N: " and the reason.
inline std::string cannotMovePolarLine(unsigned long long line, std::string_view why) {
  return "cannot move line " + std::to_string(line) + ": " + std::string(why);
}
inline std::string polarPosition(unsigned long long line) {
  return cannotMovePolarLine(line,
                             "its polar words (@, ^) count from where the tool stands, which is "
                             "not known here; give the move as X and Y, or as both @ and ^ in G90");
}
inline std::string polarRepeats(unsigned long long line) {
  return cannotMovePolarLine(
      line,
      "its canned cycle repeats a polar increment (@ or ^ with L) about an origin the run moves; "
      "give each hole a line of its own, or only scale, turn or mirror about 0,0");
}
inline std::string polarParameters(unsigned long long line) {
  return cannotMovePolarLine(line,
                             "its polar words (@, ^) hold parameters or expressions, which the "
                             "controller works out; give their values as numbers to move it");
}
/// Why a placed or checked run is refused: the work box that places it, and the check of
/// --within, leave polar moves out.
inline std::string polarPlaced(unsigned long long line) {
  return "cannot place or check the job: line " + std::to_string(line) +
         " moves by polar words (@, ^), which the work box of --align and --center and the "
         "check of --within leave out; give its move as X and Y";
}

/// The notice of -m on a file that cuts with a spindle: the mirror reverses every contour.
inline constexpr std::string_view kMirrorReversesCuts =
    "The mirror reverses every cut: with the spindle turning the same way, climb milling becomes "
    "conventional and conventional becomes climb; check the feeds and the finish";

}  // namespace pathwrangle::messages
