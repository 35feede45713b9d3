// Real slicers' files through the tool: PrusaSlicer runs it as its post-processing step, and a
// file CuraEngine wrote is rewritten in place. What comes back must differ from what the slicer
// wrote in the moved numbers only.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// A cube of `size` mm standing on the bed, as an ASCII STL.
std::string cubeStl(double size) {
  const auto point = [&](int x, int y, int z) {
    std::ostringstream text;
    text << "   vertex " << x * size << ' ' << y * size << ' ' << z * size << '\n';
    return text.str();
  };
  // Each face as two triangles, counter-clockwise seen from outside.
  const int faces[6][4][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
  };
  std::string stl = "solid cube\n";
  for (const auto& face : faces) {
    for (const int third : {2, 3}) {
      stl += " facet normal 0 0 0\n  outer loop\n";
      for (const int corner : {0, third - 1, third}) {
        stl += point(face[corner][0], face[corner][1], face[corner][2]);
      }
      stl += "  endloop\n endfacet\n";
    }
  }
  return stl + "endsolid cube\n";
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line.substr(0, line.find(';')));
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Which lines of a slicer's file are code of the printer's own routines, as the slicers mark
// them: PrusaSlicer from ;TYPE:Custom to the next ;TYPE: or ;LAYER_CHANGE, CuraEngine from
// its header to ;LAYER:0 and after its last ;TIME_ELAPSED:.
std::vector<bool> routineLines(const std::vector<std::string>& lines) {
  std::size_t lastElapsed = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (startsWith(lines[i], ";TIME_ELAPSED:")) lastElapsed = i;
  }
  std::vector<bool> routine(lines.size());
  bool in = false;
  bool cura = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (startsWith(line, ";TYPE:")) {
      in = startsWith(line, ";TYPE:Custom");
    } else if (startsWith(line, ";LAYER_CHANGE")) {
      in = false;
    } else if (startsWith(line, ";Generated with Cura_SteamEngine")) {
      in = cura = true;
    } else if (cura && startsWith(line, ";LAYER:")) {
      in = false;
    } else if (cura && i == lastElapsed) {
      in = true;
    }
    routine[i] = in && !line.empty() && line[0] != ';';
  }
  return routine;
}

// The box of the extruding moves of the print, the routines left out: {min x, min y, max x,
// max y}. Positions are absolute (G90) but for G91 stretches; E absolute after M82, relative
// after M83.
std::array<double, 4> printBox(const std::string& text) {
  const std::vector<std::string> lines = linesOf(text);
  const std::vector<bool> routine = routineLines(lines);
  std::array<double, 4> box = {1e9, 1e9, -1e9, -1e9};
  double x = 0, y = 0, e = 0;
  bool relative = false;
  bool relativeE = false;
  const auto add = [&](double px, double py) {
    box = {std::min(box[0], px), std::min(box[1], py), std::max(box[2], px),
           std::max(box[3], py)};
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> words = wordsOf(lines[i]);
    if (words.empty()) continue;
    const std::string& command = words[0];
    if (command == "G90" || command == "G91") relative = command == "G91";
    if (command == "M82" || command == "M83") relativeE = command == "M83";
    if (command == "G92") {
      for (const std::string& word : words) {
        if (word[0] == 'E') e = std::atof(word.c_str() + 1);
      }
    }
    if (command != "G0" && command != "G1") continue;
    double nx = x, ny = y;
    bool extrudes = false;
    for (const std::string& word : words) {
      const double value = std::atof(word.c_str() + 1);
      if (word[0] == 'X') nx = relative ? x + value : value;
      if (word[0] == 'Y') ny = relative ? y + value : value;
      if (word[0] == 'E') {
        extrudes = relativeE || relative ? value > 0 : value > e;
        e = relativeE || relative ? e + value : value;
      }
    }
    if (extrudes && !routine[i] && (nx != x || ny != y)) {
      add(x, y);
      add(nx, ny);
    }
    x = nx;
    y = ny;
  }
  return box;
}

// Checks that `moved` is `plain` moved by (dx, dy): lines that position the print in absolute
// coordinates (G0 to G3 after G90, and M555) have their X and Y numbers moved by the offsets,
// rounded as written; the printer's routines stay as they are but for M555, the print's area;
// every other line, and everything else on those lines, is the same text. Lines whose text a
// slicer makes differently on each run are left out: `skipped` prefixes.
void expectMovedBy(const std::string& plain, const std::string& moved, double dx, double dy,
                   const std::vector<const char*>& skipped) {
  const std::vector<std::string> before = linesOf(plain);
  const std::vector<std::string> after = linesOf(moved);
  ASSERT_EQ(before.size(), after.size());
  const std::vector<bool> routine = routineLines(before);
  bool relative = false;
  std::size_t movedLines = 0;
  std::size_t routineCount = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::string& line = before[i];
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
    bool skip = false;
    for (const char* prefix : skipped) skip = skip || startsWith(line, prefix);
    if (skip) continue;
    if (routine[i] && !startsWith(line, "M555")) {
      EXPECT_EQ(after[i], line);
      ++routineCount;
      continue;
    }
    const std::vector<std::string> words = wordsOf(line);
    if (!words.empty() && words[0] == "G91") relative = true;
    if (!words.empty() && words[0] == "G90") relative = false;
    const bool positions =
        !words.empty() &&
        (words[0] == "M555" || (!relative && (words[0] == "G0" || words[0] == "G1" ||
                                              words[0] == "G2" || words[0] == "G3")));
    if (!positions || line.find_first_of("XY") == std::string::npos) {
      EXPECT_EQ(after[i], line);
      continue;
    }
    ++movedLines;
    // The comment and the spacing stay; so does every word but X and Y.
    const std::size_t comment = line.find(';');
    if (comment != std::string::npos) {
      EXPECT_EQ(after[i].substr(after[i].size() - (line.size() - comment)), line.substr(comment));
    }
    const std::vector<std::string> words2 = wordsOf(after[i]);
    ASSERT_EQ(words2.size(), words.size()) << after[i];
    for (std::size_t w = 0; w < words.size(); ++w) {
      const char letter = words[w][0];
      if (letter != 'X' && letter != 'Y') {
        EXPECT_EQ(words2[w], words[w]);
        continue;
      }
      EXPECT_EQ(words2[w][0], letter);
      const double expected = std::atof(words[w].c_str() + 1) + (letter == 'X' ? dx : dy);
      EXPECT_NEAR(std::atof(words2[w].c_str() + 1), expected, 5e-4) << after[i];
      // As many decimals as the slicer wrote, at least three, and no more.
      const std::size_t point = words[w].find('.');
      const std::size_t decimals = point == std::string::npos ? 0 : words[w].size() - point - 1;
      const std::size_t point2 = words2[w].find('.');
      const std::size_t decimals2 = point2 == std::string::npos ? 0 : words2[w].size() - point2 - 1;
      EXPECT_LE(decimals2, std::max<std::size_t>(decimals, 3)) << after[i];
    }
  }
  EXPECT_GT(movedLines, 100u);
  EXPECT_GT(routineCount, 5u);
}

// Runs `program` with `args` in `dir`.
ToolResult runProgram(const ScratchDirectory& dir, const std::string& program,
                      const std::vector<std::string>& args) {
  ToolRun how = inDirectory(dir);
  how.executable = program;
  return runTool(args, how);
}

// The time stamp, and the setting that names the post-processing step.
const std::vector<const char*> kPrusaRunLines = {"; generated by", "; post_process ="};

std::vector<std::string> prusaSlice(const std::string& output, const std::string& postProcess) {
  std::vector<std::string> args = {"--export-gcode", "--perimeter-generator", "classic",
                                   // The printer's routines, which stay: homing, a purge line at
                                   // the bed's front edge, a relative wipe, a park at the back and
                                   // motors switched off by flags; and the print area, which moves.
                                   "--bed-shape", "0x0,250x0,250x210,0x210", "--center", "60,70",
                                   "--start-gcode",
                                   "G28 ; home\n"
                                   "M555 X{first_layer_print_min[0]} Y{first_layer_print_min[1]} "
                                   "W{first_layer_print_size[0]} H{first_layer_print_size[1]}\n"
                                   "G1 Z5 F5000 ; lift\nG1 Z0.2 F720\nG1 Y-3 F1000\n"
                                   "G1 X60 E9 F1000\nG92 E0",
                                   "--end-gcode",
                                   "G91 ; relative\nG1 X5 Y5 Z1\nG90\nG1 X0 Y200 F3000\nM84 X Y E"};
  if (!postProcess.empty()) {
    args.push_back("--post-process");
    args.push_back(postProcess);
  }
  args.insert(args.end(), {"cube.stl", "-o", output});
  return args;
}

TEST(PrusaSlicer, PostProcessingWithTheToolMovesOnlyTheNumbersItMoves) {
  ScratchDirectory dir;
  dir.write("cube.stl", cubeStl(10));
  const ToolResult plain = runProgram(dir, PRUSA_SLICER, prusaSlice("plain.gcode", ""));
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  const ToolResult moved =
      runProgram(dir, PRUSA_SLICER,
                 prusaSlice("moved.gcode", std::string(PATHWRANGLE_BINARY) + " -w -t x:10,y:5"));
  ASSERT_EQ(moved.status, 0) << moved.out << moved.err;
  const std::string before = dir.read("plain.gcode");
  const std::string after = dir.read("moved.gcode");
  ASSERT_NE(before.find("\nM555 X"), std::string::npos);
  ASSERT_NE(before.find(";LAYER_CHANGE\n"), std::string::npos);
  expectMovedBy(before, after, 10, 5, kPrusaRunLines);
  // No closing line: the file still ends with the slicer's settings block.
  EXPECT_EQ(linesOf(after).back(), linesOf(before).back());
}

// Centres the print of `plain` at `x`,`y` in `*moved` as the post-processing step or run did,
// to within the thousandth the slicer writes, and checks the rest of the file as expectMovedBy.
void expectCentred(const std::string& plain, const std::string& moved, double x, double y,
                   const std::vector<const char*>& skipped) {
  const std::array<double, 4> before = printBox(plain);
  const std::array<double, 4> after = printBox(moved);
  EXPECT_NEAR((after[0] + after[2]) / 2, x, 1e-3);
  EXPECT_NEAR((after[1] + after[3]) / 2, y, 1e-3);
  const double dx = x - (before[0] + before[2]) / 2;
  const double dy = y - (before[1] + before[3]) / 2;
  // The slicer put the print elsewhere: it moved.
  EXPECT_GT(std::hypot(dx, dy), 10.0);
  expectMovedBy(plain, moved, dx, dy, skipped);
}

TEST(PrusaSlicer, CentringAsThePostProcessingStepLeavesThePrintersRoutinesWhereTheyAre) {
  ScratchDirectory dir;
  dir.write("cube.stl", cubeStl(10));
  const ToolResult plain = runProgram(dir, PRUSA_SLICER, prusaSlice("plain.gcode", ""));
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  // The bed's front edge is at -4, where the purge line is laid; the park is at Y200.
  const ToolResult centred = runProgram(
      dir, PRUSA_SLICER,
      prusaSlice("centred.gcode", std::string(PATHWRANGLE_BINARY) +
                                      " -w --center 125,105 --within 0:250,-4:210"));
  ASSERT_EQ(centred.status, 0) << centred.out << centred.err;
  expectCentred(dir.read("plain.gcode"), dir.read("centred.gcode"), 125, 105, kPrusaRunLines);
}

TEST(PrusaSlicer, AFailingStepFailsTheExportAndShowsWhy) {
  ScratchDirectory dir;
  dir.write("cube.stl", cubeStl(10));
  const ToolResult failed = runProgram(
      dir, PRUSA_SLICER, prusaSlice("out.gcode", std::string(PATHWRANGLE_BINARY) + " -w -s abc"));
  EXPECT_NE(failed.status, 0);
  EXPECT_NE((failed.out + failed.err)
                .find("pathwrangle: " + messages::invalidScale("abc", messages::kNotANumber)),
            std::string::npos)
      << failed.out << failed.err;
}

TEST(CuraEngine, AFileRewrittenInPlaceKeepsItsCommentsAndRoutinesAndMovesItsPrint) {
  ScratchDirectory dir;
  dir.write("cube.stl", cubeStl(10));
  const std::string definitions = CURA_DEFINITIONS;
  // CuraEngine 4.13 needs these settings that the definitions of a later Cura do not give.
  // The cube stands 20 mm left of the bed's centre (50,50); the start G-code lays a purge
  // line at the front edge, the end G-code parks at the back.
  const ToolResult sliced = runProgram(
      dir, CURA_ENGINE,
      {"slice", "-j", definitions + "/fdmprinter.def.json", "-j",
       definitions + "/fdmextruder.def.json", "-s", "machine_extruders_share_nozzle=0", "-s",
       "roofing_monotonic=0", "-s", "skin_monotonic=0", "-s",
       "machine_start_gcode=G28 ;Home\nG1 Z0.3 F3000\nG1 X0 Y-3 F3000\nG1 X60 Y-3 E9 F1000\nG92 E0",
       "-s", "machine_end_gcode=G91\nG1 Z1 E-1\nG90\nG1 X0 Y200 F3000\nM84", "-l", "cube.stl",
       "-s", "mesh_position_x=-20", "-o", "plain.gcode"});
  ASSERT_EQ(sliced.status, 0) << sliced.err.substr(0, 2000);
  const std::string before = dir.read("plain.gcode");
  ASSERT_NE(before.find("\nG28 ;Home\n"), std::string::npos);
  dir.write("moved.gcode", before);
  const ToolResult moved = runTool({"-w", "-q", "-t", "x:10,y:5", "moved.gcode"}, inDirectory(dir));
  ASSERT_EQ(moved.status, 0) << moved.err;
  expectMovedBy(before, dir.read("moved.gcode"), 10, 5, {});
  dir.write("centred.gcode", before);
  const ToolResult centred =
      runTool({"-w", "-q", "--center", "50,50", "--within", "0:100,-4:210", "centred.gcode"},
              inDirectory(dir));
  ASSERT_EQ(centred.status, 0) << centred.err;
  expectCentred(before, dir.read("centred.gcode"), 50, 50, {});
}

}  // namespace
}  // namespace pathwrangle
