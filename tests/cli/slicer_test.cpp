// Real slicers' files through the tool: PrusaSlicer runs it as its post-processing step, and a
// file CuraEngine wrote is rewritten in place. What comes back must differ from what the slicer
// wrote in the moved numbers only.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// A box of `sx` by `sy` by `sz` mm standing on the bed, as an ASCII STL.
std::string boxStl(double sx, double sy, double sz) {
  const auto point = [&](int x, int y, int z) {
    std::ostringstream text;
    text << "   vertex " << x * sx << ' ' << y * sy << ' ' << z * sz << '\n';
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

// A cube of `size` mm standing on the bed.
std::string cubeStl(double size) { return boxStl(size, size, size); }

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

// The seconds of PrusaSlicer's "estimated printing time (normal mode) = 1h 2m 3s" in `gcode`.
double prusaSeconds(const std::string& gcode) {
  const std::string key = "; estimated printing time (normal mode) = ";
  const std::size_t at = gcode.find(key);
  if (at == std::string::npos) return -1.0;
  std::istringstream text(gcode.substr(at + key.size(), gcode.find('\n', at) - at - key.size()));
  double seconds = 0.0;
  for (std::string part; text >> part;) {
    const double amount = std::atof(part.c_str());
    const char unit = part.back();
    seconds += amount * (unit == 'd' ? 86400 : unit == 'h' ? 3600 : unit == 'm' ? 60 : 1);
  }
  return seconds;
}

double prusaFilament(const std::string& gcode) {
  const std::string key = "; filament used [mm] = ";
  const std::size_t at = gcode.find(key);
  return at == std::string::npos ? -1.0 : std::atof(gcode.c_str() + at + key.size());
}

nlohmann::json estimateOf(const ScratchDirectory& dir, const std::string& name) {
  const ToolResult run = runTool({"-j", name}, inDirectory(dir));
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out)["estimate"];
}

// The moves' time: PrusaSlicer leaves dwells out.
double movesSeconds(const nlohmann::json& estimate) {
  return estimate["seconds"].get<double>() - estimate["dwell_seconds"].get<double>();
}

TEST(PrusaSlicer, TheEstimateIsTheSlicersOwnBeforeAndAfterATranslation) {
  ScratchDirectory dir;
  dir.write("cube.stl", cubeStl(20));
  const std::vector<std::vector<std::string>> configurations = {
      {},
      // Slower accelerations and jerks, written only in the settings block.
      {"--machine-max-acceleration-x", "1000", "--machine-max-acceleration-y", "800",
       "--machine-max-acceleration-extruding", "800", "--machine-max-acceleration-travel", "1000",
       "--machine-max-jerk-x", "5", "--machine-max-jerk-y", "4", "--perimeter-speed", "80",
       "--infill-speed", "150"},
      // The limits written as M codes too.
      {"--machine-limits-usage", "emit_to_gcode", "--machine-max-acceleration-x", "2000",
       "--machine-max-acceleration-y", "2000", "--machine-max-jerk-x", "8", "--machine-max-jerk-y",
       "8", "--machine-max-feedrate-x", "200", "--machine-max-feedrate-y", "200"},
      // Relative E, a faster extruder's limits and faster travel.
      {"--use-relative-e-distances", "--layer-gcode", "G92 E0",
       "--machine-max-acceleration-extruding", "2500", "--machine-max-jerk-e", "4.5",
       "--travel-speed", "200"},
  };
  for (std::size_t i = 0; i < configurations.size(); ++i) {
    SCOPED_TRACE("configuration " + std::to_string(i));
    std::vector<std::string> args = {"--export-gcode", "--gcode-flavor", "marlin2"};
    args.insert(args.end(), configurations[i].begin(), configurations[i].end());
    args.insert(args.end(), {"cube.stl", "-o", "plain.gcode"});
    const ToolResult sliced = runProgram(dir, PRUSA_SLICER, args);
    ASSERT_EQ(sliced.status, 0) << sliced.out << sliced.err;
    const std::string gcode = dir.read("plain.gcode");
    const double seconds = prusaSeconds(gcode);
    ASSERT_GT(seconds, 0.0);
    const nlohmann::json estimate = estimateOf(dir, "plain.gcode");
    EXPECT_NEAR(movesSeconds(estimate), seconds, 0.01 * seconds);
    const double filament = prusaFilament(gcode);
    EXPECT_NEAR(estimate["filament_mm"].get<double>(), filament, 0.001 * filament);
    if (i > 0) {
      EXPECT_EQ(estimate["limits"]["max_jerk_x"]["from"], i == 2 ? "file" : "slicer settings");
    }
    // With its comments kept, the settings block still gives the limits.
    const ToolResult moved = runTool(
        {"-q", "-c", "-t", "x:10,y:5", "-o", "moved.gcode", "plain.gcode"}, inDirectory(dir));
    ASSERT_EQ(moved.status, 0) << moved.err;
    const double after = movesSeconds(estimateOf(dir, "moved.gcode"));
    EXPECT_NEAR(after, movesSeconds(estimate), 0.001 * movesSeconds(estimate));
    // Without them, the rewritten file loses the settings block: the rewriting's own report
    // reads the limits from the input's.
    const ToolResult bare = runTool(
        {"-q", "-j", "-t", "x:10,y:5", "-o", "bare.gcode", "plain.gcode"}, inDirectory(dir));
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(dir.read("bare.gcode").find("; machine_max_jerk_x"), std::string::npos);
    const nlohmann::json rewritten = nlohmann::json::parse(bare.out)["estimate"];
    EXPECT_EQ(rewritten["limits"], estimate["limits"]);
    EXPECT_NEAR(movesSeconds(rewritten), movesSeconds(estimate), 0.001 * movesSeconds(estimate));
  }
}

TEST(PrusaSlicer, AVaseScaledToHalfItsWidthTakesTheTimeOfTheHalfVase) {
  ScratchDirectory dir;
  dir.write("wide.stl", boxStl(40, 40, 30));
  dir.write("narrow.stl", boxStl(20, 20, 30));
  // One wall and nothing else: halving X, Y and E makes the narrow vase's job.
  const std::vector<std::string> vase = {"--export-gcode",
                                         "--gcode-flavor",
                                         "marlin2",
                                         "--spiral-vase",
                                         "--perimeters",
                                         "1",
                                         "--top-solid-layers",
                                         "0",
                                         "--bottom-solid-layers",
                                         "0",
                                         "--fill-density",
                                         "0",
                                         "--skirts",
                                         "0",
                                         "--no-cooling"};
  for (const char* name : {"wide", "narrow"}) {
    std::vector<std::string> args = vase;
    args.insert(args.end(), {std::string(name) + ".stl", "-o", std::string(name) + ".gcode"});
    const ToolResult sliced = runProgram(dir, PRUSA_SLICER, args);
    ASSERT_EQ(sliced.status, 0) << sliced.out << sliced.err;
  }
  const ToolResult scaled =
      runTool({"-q", "-c", "-s", "50", "-p", "-o", "halved.gcode", "wide.gcode"}, inDirectory(dir));
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  const double seconds = prusaSeconds(dir.read("narrow.gcode"));
  ASSERT_GT(seconds, 0.0);
  EXPECT_NEAR(movesSeconds(estimateOf(dir, "halved.gcode")), seconds, 0.01 * seconds);
}

// CuraEngine slices the 10 mm cube into `output` in `dir`, with `settings` for the job and
// `meshSettings` for the cube.
ToolResult curaSlice(const ScratchDirectory& dir, const std::string& output,
                     const std::vector<std::string>& settings = {},
                     const std::vector<std::string>& meshSettings = {}) {
  dir.write("cube.stl", cubeStl(10));
  const std::string definitions = CURA_DEFINITIONS;
  // CuraEngine 4.13 needs these settings that the definitions of a later Cura do not give.
  std::vector<std::string> args = {"slice", "-j", definitions + "/fdmprinter.def.json", "-j",
                                   definitions + "/fdmextruder.def.json", "-s",
                                   "machine_extruders_share_nozzle=0", "-s", "roofing_monotonic=0",
                                   "-s", "skin_monotonic=0"};
  args.insert(args.end(), settings.begin(), settings.end());
  args.insert(args.end(), {"-l", "cube.stl"});
  args.insert(args.end(), meshSettings.begin(), meshSettings.end());
  args.insert(args.end(), {"-o", output});
  return runProgram(dir, CURA_ENGINE, args);
}

TEST(CuraEngine, AFileRewrittenInPlaceKeepsItsCommentsAndRoutinesAndMovesItsPrint) {
  ScratchDirectory dir;
  // The cube stands 20 mm left of the bed's centre (50,50); the start G-code lays a purge
  // line at the front edge, the end G-code parks at the back.
  const ToolResult sliced = curaSlice(
      dir, "plain.gcode",
      {"-s",
       "machine_start_gcode=G28 ;Home\nG1 Z0.3 F3000\nG1 X0 Y-3 F3000\nG1 X60 Y-3 E9 F1000\nG92 E0",
       "-s", "machine_end_gcode=G91\nG1 Z1 E-1\nG90\nG1 X0 Y200 F3000\nM84"},
      {"-s", "mesh_position_x=-20"});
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

TEST(CuraEngine, TheEstimateIsWithinFivePercentOfTheEnginesOwnWithItsMachineLimits) {
  ScratchDirectory dir;
  const ToolResult sliced = curaSlice(dir, "cura.gcode");
  ASSERT_EQ(sliced.status, 0) << sliced.err.substr(0, 2000);
  const std::string gcode = dir.read("cura.gcode");
  // The engine alone heads the file with a stand-in ;TIME:6666; its own time is the last
  // layer's ;TIME_ELAPSED.
  const std::string key = ";TIME_ELAPSED:";
  const std::size_t last = gcode.rfind(key);
  ASSERT_NE(last, std::string::npos);
  const double seconds = std::atof(gcode.c_str() + last + key.size());
  ASSERT_GT(seconds, 0.0);
  // fdmprinter's machine: no feed limits, its accelerations and jerks, 4000 mm/s² throughout.
  const ToolResult run =
      runTool({"-j", "--limits",
               "max_feedrate_x=0,max_feedrate_y=0,max_feedrate_z=0,max_feedrate_e=0,"
               "max_acceleration_x=9000,max_acceleration_y=9000,max_acceleration_z=100,"
               "max_acceleration_e=10000,max_jerk_x=20,max_jerk_y=20,max_jerk_z=0.4,max_jerk_e=5,"
               "acceleration_extruding=4000,acceleration_travel=4000,acceleration_retracting=4000",
               "cura.gcode"},
              inDirectory(dir));
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json estimate = nlohmann::json::parse(run.out)["estimate"];
  EXPECT_NEAR(movesSeconds(estimate), seconds, 0.05 * seconds);
}

}  // namespace
}  // namespace pathwrangle
