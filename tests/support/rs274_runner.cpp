/*
 * Runs rs274 on a G-code file and turns the text it prints into moves in work coordinates. The
 * runner starts the interpreter, joins its two output streams and hands the text to the parser.
 * The parser goes through it line by line, keeping units, plane, offsets and cycle mode as running
 * state, and stamps each motion with the state in force at that point. The order of the lines
 * therefore matters: a later offset leaves earlier moves as they were.
 */
#include "tests/support/rs274_runner.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/tool_runner.h"

namespace pathwrangle::testing {
namespace {

// The numbers between the parentheses of `args`, in order; words that are no numbers
// (CANON_UNITS_MM) are skipped.
std::vector<double> numbers(std::string_view args) {
  std::vector<double> values;
  std::string text(args);
  for (char& c : text) {
    if (c == ',' || c == '(' || c == ')') c = ' ';
  }
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // The whole word must parse: strtod stops at the first character it cannot use, so "3abc" is
    // dropped rather than read as 3.
    if (end != word.c_str() && *end == '\0') values.push_back(v);
  }
  return values;
}

}  // namespace

bool rs274Installed() { return ::access(kRs274, X_OK) == 0; }

void writeToolTable(const std::string& path, double diameter) {
  std::ofstream out(path);
  for (int tool = 1; tool <= 99; ++tool) {
    out << 'T' << tool << " P" << tool << " D" << diameter << " Z0 ;\n";
  }
}

Rs274Result runRs274(const std::string& file, const std::string& toolTable,
                     const std::string& home) {
  ToolRun how;
  how.executable = "/usr/bin/env";
  // env takes the leading HOME= argument as an assignment, so only this child sees the changed
  // variable.
  const ToolResult run = runTool({"HOME=" + home, kRs274, "-t", toolTable, "-g", file}, how);
  Rs274Result result;
  result.status = run.status;
  // Standard error is appended after all of standard output, so its lines come last in the
  // messages.
  result.raw = run.out + run.err;
  parseCanon(result.raw, &result);
  return result;
}

// Moves and messages are appended to what the result already holds, while the running state starts
// afresh on each call.
void parseCanon(std::string_view text, Rs274Result* result) {
  bool inches = false;
  bool inCycle = false;
  std::array<int, 3> plane{0, 1, 2};  // the canonical order of the plane's axes
  std::array<double, 3> g5x{};
  std::array<double, 3> g92{};
  int g92Changes = 0;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    // "   12 N..... STRAIGHT_FEED(4.0000, 2.0000, ...)": a count, the N word, the command.
    std::istringstream fields(line);
    std::string count, n, command;
    const bool canon = static_cast<bool>(fields >> count >> n) &&
                       count.find_first_not_of("0123456789") == std::string::npos && !n.empty() &&
                       n[0] == 'N';
    if (!canon) {
      if (line != "executing" && !line.empty()) result->messages.push_back(line);
      continue;
    }
    std::getline(fields >> std::ws, command);
    const std::string name = command.substr(0, command.find('('));
    const std::vector<double> v = numbers(command.substr(name.size()));
    if (name == "USE_LENGTH_UNITS") {
      inches = command.find("INCHES") != std::string::npos;
    } else if (name == "SELECT_PLANE") {
      // rs274 orders XZ as Z, X: each plane's first axis turns into its second
      // counter-clockwise.
      if (command.find("CANON_PLANE_XZ") != std::string::npos) {
        plane = {2, 0, 1};
      } else if (command.find("CANON_PLANE_YZ") != std::string::npos) {
        plane = {1, 2, 0};
      } else {
        plane = {0, 1, 2};
      }
    } else if (name == "SET_G5X_OFFSET" && v.size() >= 4) {
      // The first number is no axis offset here, so the axes start at v[1]; for G92 they start at
      // v[0].
      g5x = {v[1], v[2], v[3]};
    } else if (name == "SET_G92_OFFSET" && v.size() >= 3) {
      const std::array<double, 3> offsets{v[0], v[1], v[2]};
      // Setting the same offsets again does not count as a change, nor do zeros at the start.
      if (offsets != g92) ++g92Changes;
      g92 = offsets;
    } else if (name == "SET_MOTION_CONTROL_MODE") {
      inCycle = command.find("CANON_EXACT_PATH") != std::string::npos;
    } else if (name == "STRAIGHT_TRAVERSE" || name == "STRAIGHT_FEED" || name == "STRAIGHT_PROBE" ||
               name == "ARC_FEED" || name == "NURBS_FEED") {
      CanonMove move;
      move.n = n;
      move.inches = inches;
      move.inCycle = inCycle;
      move.g92Changes = g92Changes;
      // With X at 4, a G5x offset of 10 and a G92 offset of -1, the work coordinate is 13.
      const auto work = [&](int axis, double value) { return value + g5x[axis] + g92[axis]; };
      if (name == "NURBS_FEED") {
        move.kind = CanonMove::Kind::kNurbs;
        move.points = v.empty() ? 0 : static_cast<int>(v[0]);
      } else if (name == "ARC_FEED" && v.size() >= 6) {
        move.kind = CanonMove::Kind::kArc;
        move.planeAxes = {plane[0], plane[1]};
        // The numbers follow the plane's order, not X, Y, Z: in XZ, ARC_FEED(5, 3, 0, 3, 1, -2)
        // ends at Z5 X3 Y-2, with its centre at Z0 X3.
        move.end[plane[0]] = work(plane[0], v[0]);
        move.end[plane[1]] = work(plane[1], v[1]);
        move.centre = {work(plane[0], v[2]), work(plane[1], v[3])};
        move.rotation = static_cast<int>(v[4]);
        move.end[plane[2]] = work(plane[2], v[5]);
      } else if (v.size() >= 3) {
        move.kind = name == "STRAIGHT_TRAVERSE" ? CanonMove::Kind::kTraverse
                    : name == "STRAIGHT_PROBE"  ? CanonMove::Kind::kProbe
                                                : CanonMove::Kind::kFeed;
        for (int axis = 0; axis < 3; ++axis) move.end[axis] = work(axis, v[axis]);
      } else {
        // Too few numbers to give an end point: the line is kept as a message, and no move is
        // added.
        result->messages.push_back(line);
        continue;
      }
      result->moves.push_back(move);
    }
  }
}

}  // namespace pathwrangle::testing
