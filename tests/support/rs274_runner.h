#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pathwrangle::testing {

/// One motion of the machine as LinuxCNC's interpreter (rs274 -g) prints it, in work
/// coordinates: the program's coordinates plus the G5x and G92 offsets in force, in the units
/// in force.
struct CanonMove {
  enum class Kind { kTraverse, kFeed, kArc, kProbe, kNurbs };
  Kind kind = Kind::kFeed;
  std::string n;  ///< the block's N word as printed ("....." for none)
  bool inches = false;
  /// A move of a canned cycle (between the cycle's switch to exact path and back).
  bool inCycle = false;
  /// Where the move ends; for kNurbs, which rs274 prints without points, nothing.
  std::array<double, 3> end{};
  /// For kArc: the plane's first and second axes (0 X, 1 Y, 2 Z), the centre on them, and
  /// the rotation (positive counter-clockwise, its magnitude the number of turns begun).
  std::array<int, 2> planeAxes{0, 1};
  std::array<double, 2> centre{};
  int rotation = 0;
  int points = 0;  ///< for kNurbs: the number of control points (rs274 prints no more)
  /// How many times the G92 offsets had changed before this move.
  int g92Changes = 0;
};

/// What one run of rs274 printed.
struct Rs274Result {
  int status = -1;
  std::vector<CanonMove> moves;
  /// The printed lines that are no canonical command: the interpreter's error, if any, and
  /// the line it stopped on.
  std::vector<std::string> messages;
  std::string raw;  ///< everything it printed
};

/// Where rs274 is installed.
inline constexpr const char* kRs274 = "/usr/bin/rs274";

/// True when rs274 can be run.
bool rs274Installed();

/// Writes a tool table with tools 1 to 99, each of diameter `diameter` (0 leaves the path of
/// cutter compensation as programmed), to `path`.
void writeToolTable(const std::string& path, double diameter = 0.0);

/// Runs `rs274 -t toolTable -g file` with HOME set to `home` (rs274 keeps its tool table in
/// $HOME/.tool.mmap, so concurrent runs need a HOME each) and parses its moves.
Rs274Result runRs274(const std::string& file, const std::string& toolTable,
                     const std::string& home);

/// Parses the canonical commands of rs274's output `text` into `*result`.
void parseCanon(std::string_view text, Rs274Result* result);

}  // namespace pathwrangle::testing
