// LinuxCNC's own interpreter as the judge: rs274 runs a file and the tool's rewrite of it, and
// every canonical move of the rewrite must be the original's move translated and then scaled
// about the work origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/rs274_runner.h"
#include "tests/support/tool_names.h"

namespace pathwrangle {
namespace {

using testing::CanonMove;
using testing::Rs274Result;
using testing::runRs274;

struct Transform {
  const char* name;
  std::vector<std::string> args;
  std::array<double, 3> amounts;  // in the units of the file's words
  double factor;
  /// After the scale, the XY plane's map x' = a x + b y + e, y' = c x + d y + f.
  std::array<double, 6> plane{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
  /// The planes (bit 0 G17, 1 G18, 2 G19) whose arcs the map makes run the other way.
  int flips = 0;
  bool turns() const {
    return plane[1] != 0.0 || plane[2] != 0.0 || (plane[0] < 0.0 && plane[3] < 0.0);
  }
  /// The transform turns or mirrors the plane.
  bool maps() const { return plane != std::array<double, 6>{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}; }
};

const Transform kTransforms[] = {
    {"-t x:50,y:-20", {"-t", "x:50,y:-20"}, {50.0, -20.0, 0.0}, 1.0},
    {"-s 200", {"-s", "200"}, {0.0, 0.0, 0.0}, 2.0},
    {"-t x:5,y:5,z:1 -s 50", {"-t", "x:5,y:5,z:1", "-s", "50"}, {5.0, 5.0, 1.0}, 0.5},
};

const double kCos30 = std::cos(M_PI / 6.0);
// Turns and mirrors, alone and after a translation and a scale.
const Transform kPlaneTransforms[] = {
    {"-r 90", {"-r", "90"}, {0.0, 0.0, 0.0}, 1.0, {0.0, -1.0, 1.0, 0.0, 0.0, 0.0}, 0},
    {"-t x:1 -s 50 -r 30@10,5",
     {"-t", "x:1", "-s", "50", "-r", "30@10,5"},
     {1.0, 0.0, 0.0},
     0.5,
     {kCos30, -0.5, 0.5, kCos30, 10.0 - (kCos30 * 10.0 - 0.5 * 5.0),
      5.0 - (0.5 * 10.0 + kCos30 * 5.0)},
     0},
    {"-m x", {"-m", "x"}, {0.0, 0.0, 0.0}, 1.0, {-1.0, 0.0, 0.0, 1.0, 0.0, 0.0}, 1 | 2},
    {"-m y@2", {"-m", "y@2"}, {0.0, 0.0, 0.0}, 1.0, {1.0, 0.0, 0.0, -1.0, 0.0, 4.0}, 1 | 4},
    {"-r 90 -m y",
     {"-r", "90", "-m", "y"},
     {0.0, 0.0, 0.0},
     1.0,
     {0.0, -1.0, -1.0, 0.0, 0.0, 0.0},
     1 | 4},
};

// How closely a rewritten position must match: the tool writes four decimals, rs274 prints
// four, and the tool computes in 32-bit float.
bool near(double actual, double expected) {
  return std::fabs(actual - expected) <= 0.0005 + 1e-6 * std::fabs(expected);
}

const char* kindName(CanonMove::Kind kind) {
  switch (kind) {
    case CanonMove::Kind::kTraverse:
      return "STRAIGHT_TRAVERSE";
    case CanonMove::Kind::kFeed:
      return "STRAIGHT_FEED";
    case CanonMove::Kind::kArc:
      return "ARC_FEED";
    case CanonMove::Kind::kProbe:
      return "STRAIGHT_PROBE";
    case CanonMove::Kind::kNurbs:
      return "NURBS_FEED";
  }
  return "?";
}

std::string describe(const CanonMove& move) {
  char text[256];
  std::snprintf(text, sizeof text, "%s %s%s to (%.4f, %.4f, %.4f)", move.n.c_str(),
                kindName(move.kind), move.inches ? " (inch)" : "", move.end[0], move.end[1],
                move.end[2]);
  std::string shown = text;
  if (move.kind == CanonMove::Kind::kArc) {
    std::snprintf(text, sizeof text, " about (%.4f, %.4f) turning %d", move.centre[0],
                  move.centre[1], move.rotation);
    shown += text;
  }
  if (move.kind == CanonMove::Kind::kNurbs) shown += " of " + std::to_string(move.points);
  return shown;
}

std::string describe(std::size_t index, const CanonMove& in, const CanonMove& out) {
  return "move " + std::to_string(index) + ": input " + describe(in) + "\n  output " +
         describe(out);
}

// True when two printed N words give the same number, as "N0155" and "N155" do.
bool sameNumber(const std::string& a, const std::string& b) {
  if (a == b) return true;
  return a.size() > 1 && b.size() > 1 && std::atof(a.c_str() + 1) == std::atof(b.c_str() + 1) &&
         a.find('.') == std::string::npos && b.find('.') == std::string::npos;
}

// The ways the output's moves differ from the input's moves transformed by `t`.
struct Comparison {
  std::vector<std::string> differences;
  /// Moves whose axes each end either where they should or exactly where the input's did:
  /// words the tool left as they were.
  std::size_t leftAsTheyWere = 0;
  std::string firstNeither;  ///< the first move that differs and was not left as it was
};

// The N word given to lines with G53 (machine positions) so that their moves can be told.
const char* const kMachineMove = "N9053";

// `text` with kMachineMove in front of each line that names G53 and has no N word.
std::string markMachineMoves(const std::string& text) {
  std::string marked;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    std::string code = line.substr(0, line.find_first_of("(;"));
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t first = code.find_first_not_of(" \t");
    if (code.find("G53") != std::string::npos && first != std::string::npos && code[first] != 'N') {
      marked += std::string(kMachineMove) + " ";
    }
    marked += line;
    start = end;
  }
  return marked;
}

Comparison compare(const Rs274Result& input, const Rs274Result& output, const Transform& t) {
  Comparison result;
  std::size_t count = output.moves.size();
  // The closing line G1 X0 Y0 is run when the program does not end before it: one last feed,
  // along the XY plane only.
  if (count == input.moves.size() + 1) {
    const CanonMove& last = output.moves.back();
    const bool closing = last.kind == CanonMove::Kind::kFeed &&
                         (count < 2 || near(last.end[2], output.moves[count - 2].end[2]));
    if (closing) --count;
  }
  if (count != input.moves.size()) {
    result.firstNeither = "the number of moves";
    result.differences.push_back("the input makes " + std::to_string(input.moves.size()) +
                                 " moves, the output " + std::to_string(output.moves.size()));
  }
  // An axis stands where the machine started (0) in both runs until the program places it.
  std::array<bool, 3> placed{};
  std::array<bool, 3> atMachine{};
  for (std::size_t i = 0; i < std::min(count, input.moves.size()); ++i) {
    const CanonMove& in = input.moves[i];
    const CanonMove& out = output.moves[i];
    // A point of the input as the output should have it: moved, scaled, then mapped.
    const auto mapped = [&](std::array<double, 3> point) {
      for (std::size_t a = 0; a < 3; ++a) point[a] = (point[a] + t.amounts[a]) * t.factor;
      const double x = point[0];
      point[0] = t.plane[0] * x + t.plane[1] * point[1] + t.plane[4];
      point[1] = t.plane[2] * x + t.plane[3] * point[1] + t.plane[5];
      return point;
    };
    const std::array<double, 3> end = mapped(in.end);
    const auto moved = [&](int axis, double) { return end[static_cast<std::size_t>(axis)]; };
    bool right = in.kind == out.kind && sameNumber(in.n, out.n) && in.inches == out.inches;
    bool kept = right;
    for (int axis = 0; axis < 3; ++axis) {
      const auto a = static_cast<std::size_t>(axis);
      placed[a] = placed[a] || in.end[a] != 0.0 || out.end[a] != 0.0;
      if (!placed[a] || in.kind == CanonMove::Kind::kNurbs) continue;
      double expected = moved(axis, in.end[a]);
      // A peck's clearance above the last depth (0.010 in, 0.254 mm) is the controller's own
      // distance, which no word of the program gives.
      const double clearance = in.inches ? 0.01 : 0.254;
      if (in.inCycle && axis == 2 && in.kind == CanonMove::Kind::kTraverse &&
          !near(out.end[a], expected) &&
          near(out.end[a], expected - clearance * (t.factor - 1.0))) {
        expected = out.end[a];
      }
      // A G53 move goes to machine positions, which are kept as written, and the axis stays
      // there until the program moves it again.
      if (in.n == kMachineMove) {
        atMachine[a] = near(out.end[a], in.end[a]);
      } else if (i > 0 && in.end[a] != input.moves[i - 1].end[a]) {
        atMachine[a] = false;
      }
      const bool machine = atMachine[a] && near(out.end[a], in.end[a]);
      right = right && (near(out.end[a], expected) || machine);
      kept = kept && (near(out.end[a], expected) || near(out.end[a], in.end[a]));
    }
    if (in.kind == CanonMove::Kind::kArc && i > 0) {
      // The centre of an R arc is found from its ends, so it moves with their rounding to
      // four decimals, the more the shorter the chord against the radius.
      const std::array<int, 2> ab = in.planeAxes;
      const CanonMove& before = input.moves[i - 1];
      const double radius =
          std::hypot(before.end[ab[0]] - in.centre[0], before.end[ab[1]] - in.centre[1]);
      const double chord =
          std::hypot(before.end[ab[0]] - in.end[ab[0]], before.end[ab[1]] - in.end[ab[1]]);
      const double slack = 1.0 + (chord > 0.0 ? 4.0 * radius / chord : 0.0);
      const auto centred = [&](double actual, double expected) {
        return std::fabs(actual - expected) <= slack * 0.0005 + 1e-6 * std::fabs(expected);
      };
      std::array<double, 3> centre = in.end;
      centre[static_cast<std::size_t>(ab[0])] = in.centre[0];
      centre[static_cast<std::size_t>(ab[1])] = in.centre[1];
      centre = mapped(centre);
      const int plane = ab[0] == 0 && ab[1] == 1 ? 0 : (ab[0] == 2 ? 1 : 2);
      const int rotation = (t.flips >> plane & 1) != 0 ? -in.rotation : in.rotation;
      right = right && out.planeAxes == in.planeAxes && out.rotation == rotation &&
              centred(out.centre[0], centre[static_cast<std::size_t>(ab[0])]) &&
              centred(out.centre[1], centre[static_cast<std::size_t>(ab[1])]);
    }
    if (in.kind == CanonMove::Kind::kNurbs) right = right && out.points == in.points;
    if (!right) {
      result.differences.push_back(describe(i, in, out));
      if (kept) {
        ++result.leftAsTheyWere;
      } else if (result.firstNeither.empty()) {
        result.firstNeither = result.differences.back();
      }
    }
  }
  return result;
}

// Runs the tool with `t` on `name` in `dir` and rs274 on the rewrite.
Rs274Result rewrittenRun(const ScratchDirectory& dir, const std::string& name, const Transform& t,
                         const std::string& tools) {
  std::vector<std::string> args = {"-q", "-i", dir.file(name), "-o", dir.file("out.ngc")};
  args.insert(args.end(), t.args.begin(), t.args.end());
  const ToolResult tool = runTool(args);
  EXPECT_EQ(tool.status, 0) << name << " " << t.name << ": " << tool.err;
  return runRs274(dir.file("out.ngc"), tools, dir.path());
}

class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::rs274Installed()) GTEST_SKIP() << "rs274 (Debian's linuxcnc-uspace) is needed";
    testing::writeToolTable(dir_.file("tools.tbl"));
  }
  std::string tools() const { return dir_.file("tools.tbl"); }
  ScratchDirectory dir_;
};

// Files that rs274 runs to their end: status 0, or only the complaint that nothing ends them.
bool runsToTheEnd(const Rs274Result& run) {
  if (run.status == 0) return true;
  return !run.messages.empty() &&
         run.messages[0] == "File ended with no percent sign or program end";
}

TEST_F(Interpreter, SmallProgramsMoveAsAsked) {
  const struct {
    const char* name;
    const char* text;
  } programs[] = {
      {"increments",
       "G21 G90 G17 F100\nG0 X1 Y2 Z3\nG91\nG1 X1 Y1\nG1 Z-1\nX-3\nG90\n"
       "G1 X5 Y5\nG91 G0 X1\nG90 G0 Z5\nM2\n"},
      {"arcs",
       "G21 G90 G17 F100\nG0 X0 Y0 Z0\nG2 X10 Y0 R5\nG3 X0 Y0 R-5\nG2 X10 Y0 I5 J0\n"
       "G3 X0 Y0 I-5 J0 Z-1\nG90.1 G2 X10 Y0 I5 J0\nG91.1 G1 Z0\nG18 G2 X20 Z0 I5 K0\n"
       "G19 G3 Y5 Z5 J2.5 K2.5\nG17\nM2\n"},
      {"splines",
       "G21 G90 G17 F100\nG0 X0 Y0 Z0\nG5 X10 Y0 I2 J2 P-2 Q2\nG5 X20 Y5 P0 Q-3\n"
       "G1 Z-1\nG5.1 X30 Y0 I5 J5\nG1 Z0\nG1 X40\nM2\n"},
      {"pecks",
       "G21 G90 G17 F100\nG0 Z5\nG0 X0 Y0\nG98 G83 X10 Y10 Z-10 R2 Q3\nX20 Q4\n"
       "G80\nG99 G73 X5 Y5 Z-6 R1 Q2\nG80\nG0 Z5\nM2\n"},
      {"parameters and expressions",
       "G21 G90 G17 F100\n#1=10\n#<y>=5\nG0 X#1 Y#<y> Z[SIN[30]]\nG1 X[#1*2] Y#<y>\n"
       "G2 X[#1*3] Y#<y> I[#1/2] J0\nG3 X#1 Y#<y> R[#1*1.5]\nG91\nG1 X#1 Y[-#<y>] Z-#<y>\n"
       "G90 G1 X0 Y0\nM2\n"},
      {"a subroutine and G91 blocks",
       "G21 G90 G17 F100\no100 sub\nG0 Z#3\nG0 X#1 Y#2\nG1 Z[#3-1]\n"
       "G2 X[#1+2] Y#2 I1 J0\nG91 G1 X#4 Y[#4/2]\nG90 G0 Z#3\no100 endsub\n"
       "o100 call [5] [5] [2] [1]\no100 call [10] [-3] [2] [-2]\nG91 G1 X1\nG90\nM2\n"},
      {"arcs in XY",
       "G21 G90 G17 F100\nG0 X1 Y2 Z0\nG2 X7 Y8 R5\nG3 X1 Y2 R-5\nG2 X11 Y2 I5 J0\n"
       "G3 X1 Y2 I-5 J0 Z-1\nG90.1 G2 X11 Y2 I6 J2\nG91.1 G3 X6 Y7 I-5\nG1 X1\nG91 G2 X5 Y-5 "
       "J-5\nG90 G1 Y9\nG18 G1 X2 Z1\nG17\nM2\n"},
      {"inches and G92",
       "G20 G90 G17 F10\nG0 X1 Y1 Z0.5\nG92 X0 Y0\nG1 X1 Y1\n"
       "G2 X2 Y0 I0.5 J-0.5\nG92.1\nG1 X3 Y3\nM2\n"},
  };
  std::vector<Transform> transforms(std::begin(kTransforms), std::end(kTransforms));
  transforms.insert(transforms.end(), std::begin(kPlaneTransforms), std::end(kPlaneTransforms));
  for (const auto& program : programs) {
    dir_.write("in.ngc", program.text);
    const Rs274Result input = runRs274(dir_.file("in.ngc"), tools(), dir_.path());
    ASSERT_EQ(input.status, 0) << program.name << "\n" << input.raw;
    for (const Transform& t : transforms) {
      // A turn takes the arcs of G18 and G19 out of their planes: refused, see the tool tests.
      if (t.turns() && std::string_view(program.name) == "arcs") continue;
      // A turn or mirror refuses parameters in the words it mixes: see the test below.
      if (t.maps() && std::string_view(program.text).find('#') != std::string_view::npos) continue;
      const Rs274Result output = rewrittenRun(dir_, "in.ngc", t, tools());
      EXPECT_EQ(output.status, 0) << output.raw;
      const Comparison c = compare(input, output, t);
      EXPECT_TRUE(c.differences.empty()) << program.name << " " << t.name << ":\n"
                                         << c.differences.front();
    }
  }
}

// Corpus files that do not move as asked, and why; every other file that rs274 runs to its end
// must move exactly, those with parameters, expressions and subroutines (mmount, systems)
// included.
enum class Known {
  kIncrements,  // the whole program is G91 increments
};
const struct {
  const char* name;
  Known known;
} kKnownFiles[] = {
    // Increments from wherever the machine stands: scaled about that start, never translated.
    {"cncjs_gcode-toolpath_helical-thread-milling.nc", Known::kIncrements},
};

TEST_F(Interpreter, CorpusFilesMoveAsAskedOrAsKnown) {
  int exact = 0;
  std::size_t parametric = 0;
  for (const testing::CorpusFile& file : corpusFiles()) {
    if (file.name == "SOURCES.md") continue;
    const bool linuxcnc = file.name.rfind("LinuxCNC_", 0) == 0;
    dir_.write(file.name, markMachineMoves(file.content));
    const Rs274Result input = runRs274(dir_.file(file.name), tools(), dir_.path());
    if (!runsToTheEnd(input)) {
      // metric_pipe reads a HAL pin of a plasma machine, which rs274 alone does not have.
      if (linuxcnc) {
        EXPECT_EQ(file.name, "LinuxCNC_linuxcnc_metric_pipe.ngc") << input.raw;
        EXPECT_NE(input.raw.find("#<_hal[plasmac."), std::string::npos) << input.raw;
      }
      continue;
    }
    const auto* known = std::find_if(std::begin(kKnownFiles), std::end(kKnownFiles),
                                     [&](const auto& k) { return file.name == k.name; });
    for (const Transform& t : kTransforms) {
      SCOPED_TRACE(file.name + " " + t.name);
      const Rs274Result output = rewrittenRun(dir_, file.name, t, tools());
      if (known == std::end(kKnownFiles)) {
        EXPECT_EQ(output.status, input.status) << output.raw;
        const Comparison c = compare(input, output, t);
        if (file.name == "LinuxCNC_linuxcnc_mmount.ngc" ||
            file.name == "LinuxCNC_linuxcnc_systems.ngc") {
          EXPECT_GT(input.moves.size(), 100u);
          ++parametric;
        }
        EXPECT_TRUE(c.differences.empty()) << c.differences.size() << " differ, first:\n"
                                           << c.differences.front();
        ++exact;
        continue;
      }
      switch (known->known) {
        case Known::kIncrements: {
          const Transform scaledOnly{t.name, t.args, {0.0, 0.0, 0.0}, t.factor};
          const Comparison c = compare(input, output, scaledOnly);
          EXPECT_TRUE(c.differences.empty()) << c.differences.front();
          break;
        }
      }
    }
  }
  EXPECT_GT(exact, 0) << "no corpus file beside the source tree";
  EXPECT_EQ(parametric, 2 * std::size(kTransforms))
      << "mmount and systems, whose words are parameters and expressions, were not all checked";
}

// Turned and mirrored, every corpus file that moves exactly today moves as the map says, or a
// turn is refused with the line that it cannot follow.
TEST_F(Interpreter, CorpusFilesTurnAndMirrorAsAsked) {
  int mapped = 0;
  for (const testing::CorpusFile& file : corpusFiles()) {
    if (file.name == "SOURCES.md") continue;
    if (std::any_of(std::begin(kKnownFiles), std::end(kKnownFiles),
                    [&](const auto& k) { return file.name == k.name; })) {
      continue;
    }
    dir_.write(file.name, file.content);
    const Rs274Result input = runRs274(dir_.file(file.name), tools(), dir_.path());
    if (!runsToTheEnd(input)) continue;
    for (const Transform& t : kPlaneTransforms) {
      SCOPED_TRACE(file.name + " " + t.name);
      std::vector<std::string> args = {"-q", "-i", dir_.file(file.name), "-o",
                                       dir_.file("out.ngc")};
      args.insert(args.end(), t.args.begin(), t.args.end());
      const ToolResult tool = runTool(args);
      if (tool.status != 0 && (t.turns() || file.content.find('#') != std::string::npos)) {
        // A turn cannot follow a line it cannot place, and no map can mix words the controller
        // works out: the run names the line.
        EXPECT_NE(tool.err.find("cannot turn"), std::string::npos) << tool.err;
        continue;
      }
      ASSERT_EQ(tool.status, 0) << tool.err;
      const Rs274Result output = runRs274(dir_.file("out.ngc"), tools(), dir_.path());
      EXPECT_EQ(output.status, input.status) << output.raw;
      const Comparison c = compare(input, output, t);
      EXPECT_TRUE(c.differences.empty()) << c.differences.size() << " differ, first:\n"
                                         << c.differences.front();
      ++mapped;
    }
  }
  EXPECT_GT(mapped, 0) << "no corpus file beside the source tree";
}

// The text of one of the example programs of LinuxCNC's package, or empty where it is not
// installed.
std::string linuxcncExample(const std::string& name) {
  std::ifstream in("/usr/share/linuxcnc/ncfiles/" + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool with `t` on `text` and rs274 (with the tool table `tools`) on input and
// output: the output's moves must be the input's mapped, or the run refused naming a line
// (`refusable` says whether it may be). Returns whether the output was compared.
bool movesAsMapped(const ScratchDirectory& dir, const std::string& name, const std::string& text,
                   const Transform& t, const std::string& tools, bool refusable) {
  SCOPED_TRACE(name + " " + t.name);
  dir.write("in.ngc", text);
  const Rs274Result input = runRs274(dir.file("in.ngc"), tools, dir.path());
  EXPECT_TRUE(runsToTheEnd(input)) << input.raw;
  std::vector<std::string> args = {"-q", "-i", dir.file("in.ngc"), "-o", dir.file("out.ngc")};
  args.insert(args.end(), t.args.begin(), t.args.end());
  const ToolResult tool = runTool(args);
  if (tool.status != 0 && refusable) {
    EXPECT_NE(tool.err.find(" line "), std::string::npos) << tool.err;
    return false;
  }
  EXPECT_EQ(tool.status, 0) << tool.err;
  const Rs274Result output = runRs274(dir.file("out.ngc"), tools, dir.path());
  EXPECT_EQ(output.status, input.status) << output.raw;
  const Comparison c = compare(input, output, t);
  EXPECT_TRUE(c.differences.empty()) << c.differences.size() << " differ, first:\n"
                                     << c.differences.front();
  return true;
}

// With a tool of real diameter, the compensated path of the output is the input's mapped: a
// mirror moves the tool to the other side of the line by swapping G41 and G42, a turn keeps it.
// LinuxCNC's own examples follow below.
TEST_F(Interpreter, CompensatedPathsMoveWithTheMirror) {
  const std::string wide = dir_.file("wide.tbl");
  testing::writeToolTable(wide, 0.5);
  std::vector<std::pair<std::string, std::string>> files = {
      {"G41.1 with D",
       "G21 G90 G17 F100\nG0 X0 Y0 Z0\nG41.1 D4 G1 X10 Y5\nG1 X20 Y5\nG2 X30 Y-5 R10\n"
       "G1 Y-20\nG40 G1 X40 Y-30\nG0 X0 Y0\nM2\n"},
      {"G42 in force over lines",
       "G21 G90 G17 F100\nG0 X0 Y0 Z0\nT1 M6\nG42 G1 X10 Y0\nY10\nG3 X0 Y10 R5\nG1 X0 Y0\n"
       "G40 G0 X-10\nM2\n"},
      {"G41 on a line of parameters",
       "G21 G90 G17 F100\n#1=1\nG0 X0 Y0 Z0\nG41 D#1\nG1 X10 Y0\nY10\nG40 G1 X20 Y20\nM2\n"},
  };
  for (const auto& [name, text] : files) {
    for (const Transform& t : kPlaneTransforms) {
      // The tool's radius is not scaled: only turns and mirrors keep a compensated path.
      if (t.factor != 1.0) continue;
      movesAsMapped(dir_, name, text, t, wide, t.turns());
      Transform kept = t;
      kept.args.push_back("-k");
      movesAsMapped(dir_, name + " -k", text, kept, wide, t.turns());
    }
  }
}

// LinuxCNC's polar words land where the map asks: kept polar, with new values, where the map
// fixes the origin and keeps shapes (a scale, a turn about 0,0, a mirror about an axis), as X
// and Y otherwise, or refused naming the line where the end cannot be known.
TEST_F(Interpreter, PolarMovesLandWhereTheMapSends) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"G90 polar moves",
       "G21 G90 G17 F100\nG0 X0 Y0 Z0\nG1 @10 ^30\nG1 ^60\nG1 @5\nG3 ^180 @5 R5\nG0 X3 Y4\n"
       "G1 ^0\ng1 @2.5 ^-135 z-1\nM2\n"},
      {"G91 polar moves",
       "G21 G90 G17 F100\nG0 X10 Y0 Z0\nG91\nG1 ^30\nG1 @2\nG1 @1 ^15 Z-1\nG90 G1 X0 Y5\n"
       "G91 G1 ^-45\nG90\nM2\n"},
      {"polar holes of canned cycles",
       "G20 G90 G17 F10\nG0 X0 Y0 Z1\nG0 X1.5 Y0\nG91 G81 R-0.5 Z-0.5 ^45 L4\nG90 G80 G0 Z1\n"
       "G0 X1 Y0\nG81 R0.1 Z-0.2 ^90\n^180\n@0.7\nG80\nM2\n"},
      {"a polar increment given by a parameter",
       "G21 G90 G17 F100\n#1=30\nG0 X10 Y0 Z0\nG91 G1 ^#1\n@[#1/10]\nG90\nM2\n"},
  };
  int examples = 0;
  for (const char* name : {"polar.ngc", "hole-circle.ngc", "spiral.ngc", "daisy.ngc"}) {
    const std::string text = linuxcncExample(name);
    if (text.empty()) continue;
    files.emplace_back(name, text);
    ++examples;
  }
  std::vector<Transform> transforms(std::begin(kTransforms), std::end(kTransforms));
  transforms.insert(transforms.end(), std::begin(kPlaneTransforms), std::end(kPlaneTransforms));
  int kept = 0;
  for (const auto& [name, text] : files) {
    for (const Transform& t : transforms) {
      // Only a map that moves the origin the polar words count from may leave an end unknown;
      // X words given by parameters, which a turn or mirror mixes, are refused whatever the map.
      const bool movesOrigin =
          t.amounts[0] != 0.0 || t.amounts[1] != 0.0 || t.plane[4] != 0.0 || t.plane[5] != 0.0;
      const bool refusable = movesOrigin || (t.maps() && text.find("X#") != std::string::npos);
      for (const bool keep : {false, true}) {
        Transform run = t;
        if (keep) run.args.push_back("-k");
        kept += movesAsMapped(dir_, name, text, run, tools(), refusable) ? 1 : 0;
      }
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(examples, 0) << "none of LinuxCNC's example programs is installed";
}

// Every example program of LinuxCNC's package that compensates the cutter or moves by polar
// words, and that rs274 runs to its end, moves as the map asks or is refused naming a line: its
// compensated paths with a tool of real diameter (under the maps that keep lengths: the tool's
// radius is not scaled) and its polar moves.
TEST_F(Interpreter, LinuxcncCompensationAndPolarExamplesMoveAsAsked) {
  const std::string wide = dir_.file("wide.tbl");
  testing::writeToolTable(wide, 0.5);
  const std::filesystem::path folder = "/usr/share/linuxcnc/ncfiles";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no example programs installed";
  std::vector<Transform> transforms(std::begin(kTransforms), std::end(kTransforms));
  transforms.insert(transforms.end(), std::begin(kPlaneTransforms), std::end(kPlaneTransforms));
  const std::regex compensation("g4[12]([^0-9]|$)", std::regex::icase);
  // A lathe's contour cycles take their profile from a subroutine the rewriting does not
  // follow into: a matter of their own.
  const std::regex contourCycle("g7[0-2]([^0-9]|$)", std::regex::icase);
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".ngc") continue;
    const std::string name = entry.path().filename().string();
    const std::string text = linuxcncExample(name);
    const bool compensates = std::regex_search(text, compensation);
    if (!compensates && text.find_first_of("@^") == std::string::npos) continue;
    if (std::regex_search(text, contourCycle)) continue;
    dir_.write("in.ngc", text);
    if (!runsToTheEnd(runRs274(dir_.file("in.ngc"), wide, dir_.path()))) continue;
    for (const Transform& t : transforms) {
      if (compensates && t.factor != 1.0) continue;
      for (const bool keep : {false, true}) {
        Transform run = t;
        if (keep) run.args.push_back("-k");
        compared += movesAsMapped(dir_, name, text, run, wide, true) ? 1 : 0;
      }
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace pathwrangle
