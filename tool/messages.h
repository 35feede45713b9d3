#pragma once

#include <string_view>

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
    "-h \tThis help\n";

/// printf format of the line printed when no input is named; %s is the program name.
inline constexpr const char* kUsageFormat = "Usage: %s -i <gcode file> (-h for help)\n";

/// printf formats of the option errors that follow the C library's own diagnostic.
inline constexpr const char* kMissingArgumentFormat = "Option -%c requires an argument.\n";
inline constexpr const char* kUnknownOptionFormat = "Unknown option `-%c'.\n";
inline constexpr const char* kUnknownOptionByteFormat = "Unknown option character `\\x%x'.\n";

/// The start of the logged message when the input cannot be read; the reason follows.
inline constexpr std::string_view kInputError = "Error opening input: ";

inline constexpr std::string_view kDumpHeading =
    "No '-t' or '-s' switch. Dumping information about the gcode:";
inline constexpr std::string_view kDefaultScale =
    "Using default scale factor of 100% (aka no scaling). Use -s switch to override";
/// The warning printed for each negative X, Y or Z value that is scaled.
inline constexpr std::string_view kNegativeValue = kNegativeDirectionalWarning;
/// printf format of the count of lines with parameters or expressions left unchanged.
inline constexpr const char* kParameterLinesFormat =
    "Warning: lines with parameters or expressions were left unchanged: %llu\n";
inline constexpr std::string_view kTranslated = "Gcode succesfully translated.";
inline constexpr std::string_view kScaled = "Gcode succesfully scaled.";
inline constexpr std::string_view kSaveFailed = "An error occured while saving the new file.";

/// printf formats of the six lines of the bounds report.
inline constexpr const char* kMinX = "Min X-offset value: %f\n";
inline constexpr const char* kMaxX = "Max X-offset value: %f\n";
inline constexpr const char* kMinY = "Min Y-offset value: %f\n";
inline constexpr const char* kMaxY = "Max Y-offset value: %f\n";
inline constexpr const char* kWidth = "Max width: %fmm\n";
inline constexpr const char* kHeight = "Max height: %fmm\n";

}  // namespace pathwrangle::messages
