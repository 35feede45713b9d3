// The time and filament estimate of -j: exact times of small jobs whose motion can be worked
// out by hand, and every corpus file estimated to a finite time.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tool_runner.h"

namespace pathwrangle {
namespace {

using testing::inDirectory;
using testing::runTool;
using testing::ScratchDirectory;
using testing::ToolResult;
using testing::ToolRun;

nlohmann::json estimateOf(const std::string& program, const std::vector<std::string>& extra = {}) {
  ScratchDirectory dir;
  dir.write("job.nc", program);
  std::vector<std::string> args = {"-j"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("job.nc");
  const ToolResult run = runTool(args, inDirectory(dir));
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out)["estimate"];
}

struct ExactCase {
  const char* what;
  const char* program;
  std::vector<std::string> options;
  double seconds;
  double dwell;
};

void expectExact(const std::vector<ExactCase>& cases) {
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.what);
    const nlohmann::json estimate = estimateOf(c.program, c.options);
    EXPECT_NEAR(estimate["seconds"].get<double>(), c.seconds, 1e-6);
    EXPECT_NEAR(estimate["dwell_seconds"].get<double>(), c.dwell, 1e-9);
  }
}

TEST(Estimate, SmallJobsTakeTheTimeTheirFeedsGive) {
  const double pi = std::acos(-1.0);
  const std::vector<ExactCase> cases = {
      {"lines at F per minute", "G21 G90 G94\nG1 X30 F600\nG1 Y40\n", {}, 7.0, 0.0},
      {"an arc by its length, after a rapid at the default rate",
       "G0 X10\nG2 X-10 Y0 I-10 J0 F600\n",
       {},
       10.0 / 5000.0 * 60.0 + pi,
       0.0},
      {"a dwell in seconds", "G1 X60 F600\nG4 P2.5\n", {}, 8.5, 2.5},
      {"inverse time: F moves a minute", "G93 G1 X10 F30\nG1 X40 F60\n", {}, 3.0, 0.0},
      {"per revolution at the spindle's speed", "S1000 M3\nG95 G1 X10 F0.1\n", {}, 6.0, 0.0},
      {"back to per minute", "G93 G1 X10 F30\nG94 G1 X20 F600\n", {}, 3.0, 0.0},
      {"rapids at the rate given", "G0 X30 Y40\n", {"--limits", "rapid_feedrate=600"}, 5.0, 0.0},
      // Y at 240 mm/min takes 10 s for its 40 mm; X's 30 mm go along.
      {"rapids held by an axis's own rate",
       "G0 X30 Y40\nG0 Z10\n",
       {"--limits", "rapid_feedrate=6000,rapid_feedrate_y=240,rapid_feedrate_x=6000"},
       10.0 + 0.1,
       0.0},
      {"a drilling cycle: rapid to R, feed to Z, rapid back",
       "G0 Z5\nG81 X0 Y0 Z-5 R1 F100\nG80\n",
       {},
       (5.0 + 4.0 + 10.0) / 5000.0 * 60.0 + 3.6,
       0.0},
      // A machine's acceleration given: 100 mm at 100 mm/s and 100 mm/s² is 2 s from rest to
      // rest; a line in two halves runs on, a corner stops.
      {"a machine's acceleration",
       "G1 X50 F6000\nG1 X100\nG1 Y100\n",
       {"--limits", "machine_acceleration=100"},
       4.0,
       0.0},
      // With no jerk, each move starts and ends at rest: 100 mm at 100 mm/s² and 100 mm/s is
      // two seconds of speeding up and slowing down; the retract of 5 mm at 50 mm/s under
      // 1000 mm/s² speeds up and slows down over 1.25 mm each, cruising 2.5 mm: 0.15 s.
      {"a printer's trapezoids, jerk off",
       "M83\nM201 X100 Y100\nM204 P100 T100 R1000\nM205 X0 Y0 Z0 E0\nG1 X100 E1 F6000\n"
       "G1 E-5 F3000\n",
       {},
       2.15,
       0.0},
      // Marlin reads P in milliseconds and S in seconds.
      {"a printer's dwells",
       "M83\nG1 X10 E1 F600\nG4 P500\nG4 S2\n",
       {"--limits", "max_acceleration_x=0,acceleration_extruding=0"},
       1.0 + 2.5,
       2.5},
      // Junction deviation takes a straight junction at full speed: two halves of a line
      // take what the whole does.
      {"a line in two halves under junction deviation",
       "M83\nM201 X100 Y100\nM204 P100 T100\nM205 J0.05\nG1 X50 E0.5 F6000\nG1 X100 E1\n",
       {},
       2.0,
       0.0},
      // A right angle under junction deviation J at acceleration a is taken at
      // sqrt(a J sin45 / (1 - sin45)) = 3.4743 mm/s: each 100 mm leg speeds up or slows down
      // over 50 mm and 49.94 mm, 1 s and 0.96526 s, and cruises the 0.06 mm between.
      {"a right angle under junction deviation",
       "M83\nM201 X100 Y100\nM204 P100 T100\nM205 J0.05\nG1 X100 E1 F6000\nG1 Y100 E1\n",
       {},
       3.9317202,
       0.0},
      {"a printer's feed factor",
       "M83\nM220 S50\nG1 X10 E1 F600\n",
       {"--limits", "max_acceleration_x=0,acceleration_extruding=0"},
       2.0,
       0.0},
  };
  expectExact(cases);
}

// Klipper's toolhead: v² = 2 a d over each part, with the cruise of a move that cannot reach
// its feed smoothed to the speed reached at a (1 - minimum cruise ratio).
TEST(Estimate, KlippersVelocityLimitPlansAsKlippersToolheadDoes) {
  // A line in ten thousand pieces: slowing down from 100 mm/s takes 500 of them, more than a
  // queue held by its count would hold.
  std::string pieces = "SET_VELOCITY_LIMIT ACCEL=1000 MINIMUM_CRUISE_RATIO=0\nM83\nG1 F6000\n";
  for (int i = 1; i <= 10000; ++i) pieces += "G1 X" + std::to_string(i * 0.01) + " E0.001\n";
  const std::vector<ExactCase> cases = {
      {"a line in pieces, run through as the whole", pieces.c_str(), {}, 1.1, 0.0},
      // 100 mm/s at 1000 mm/s²: 5 mm to speed up and 5 to slow down, 0.1 s each.
      {"a trapezoid at the top speed",
       "SET_VELOCITY_LIMIT VELOCITY=100 ACCEL=1000\nM83\nG1 X100 E1 F12000\n",
       {},
       1.1,
       0.0},
      // Smoothed at 500 mm/s² the 10 mm peak at v² = 5000: 2.5 mm up and down at a mean of
      // 35.36 mm/s, 5 mm at 70.71 mm/s.
      {"a short move's cruise smoothed",
       "SET_VELOCITY_LIMIT ACCEL=1000\nM83\nG1 X10 E1 F6000\n",
       {},
       0.15 * std::sqrt(2.0),
       0.0},
      {"no smoothing at a cruise ratio of 0",
       "SET_VELOCITY_LIMIT ACCEL=1000 MINIMUM_CRUISE_RATIO=0\nM83\nG1 X10 E1 F6000\n",
       {},
       0.2,
       0.0},
      {"the older ACCEL_TO_DECEL, in lower case",
       "set_velocity_limit accel=1000 accel_to_decel=1000 ; all at once\nM83\nG1 X10 E1 F6000\n",
       {},
       0.2,
       0.0},
      // A right angle is taken at the square corner velocity, 5 mm/s: each leg speeds up over
      // 5 mm in 0.1 s, slows down over 4.9875 mm in 0.095 s and cruises the 90.0125 mm between.
      {"a right angle at the square corner velocity",
       "SET_VELOCITY_LIMIT ACCEL=1000 SQUARE_CORNER_VELOCITY=5\nM83\nG1 X100 E1 F6000\n"
       "G1 Y100 E1\n",
       {},
       2.19025,
       0.0},
      {"a right angle stopped at a square corner velocity of 0",
       "SET_VELOCITY_LIMIT ACCEL=1000 SQUARE_CORNER_VELOCITY=0\nM83\nG1 X100 E1 F6000\n"
       "G1 Y100 E1\n",
       {},
       2.2,
       0.0},
      // Straight on, the extruder's share changes from 0.02 to 0.04 mm/mm: the junction is
      // held to 1 mm/s of E, 50 mm/s, each half slowing down or speeding up over 3.75 mm.
      {"a straight junction held by the extruder's change",
       "SET_VELOCITY_LIMIT ACCEL=1000 MINIMUM_CRUISE_RATIO=0\nM83\nG1 X50 E1 F6000\n"
       "G1 X100 E2\n",
       {},
       2 * (0.1 + 0.4125 + 0.05),
       0.0},
      // E alone at 10 mm/s under the retract's 1500 mm/s² (0.1067 s), then a travel at the
      // lesser of M204 P and T, from a stop: 10 mm at 1000 mm/s², 0.2 s.
      {"M204 P and T: Klipper's one acceleration, the lesser",
       "SET_VELOCITY_LIMIT MINIMUM_CRUISE_RATIO=0\nM204 P1000 T2000\nM83\nG1 E1 F600\n"
       "G1 X10 F6000\n",
       {},
       0.2 + 0.1 + 10.0 / 1500.0,
       0.0},
      // Klipper refuses a top speed of 0: the firmware's planner plans, jerk off, 2 s.
      {"a line Klipper refuses",
       "SET_VELOCITY_LIMIT VELOCITY=0 ACCEL=1000\nM83\nM201 X100 Y100\nM204 P100 T100\n"
       "M205 X0 Y0 Z0 E0\nG1 X100 E1 F6000\n",
       {},
       2.0,
       0.0},
  };
  expectExact(cases);
  // Klipper's limits are named where its planner planned, and only there.
  const nlohmann::json file =
      estimateOf("SET_VELOCITY_LIMIT SQUARE_CORNER_VELOCITY=8\nG1 X1 F60\n");
  EXPECT_EQ(file["limits"]["square_corner_velocity"]["value"], 8.0);
  EXPECT_EQ(file["limits"]["square_corner_velocity"]["from"], "file");
  EXPECT_EQ(file["limits"]["minimum_cruise_ratio"]["from"], "default");
  const nlohmann::json option =
      estimateOf("G1 X1 F60\n", {"--limits", "minimum_cruise_ratio=0.25"});
  EXPECT_EQ(option["limits"]["minimum_cruise_ratio"]["from"], "option");
  EXPECT_FALSE(estimateOf("G1 X1 F60\n")["limits"].contains("square_corner_velocity"));
}

TEST(Estimate, FilamentIsTheExtrusionBeyondTheMostRetractedPointAndLimitsSayWhereTheyCameFrom) {
  // Relative E: a retract and its refill count once; G92 E0 in absolute E starts the count anew.
  const nlohmann::json relative =
      estimateOf("M83\nG1 X10 E5 F600\nG1 E-2\nG1 E2\nG1 X20 E3\nG1 E-1\n");
  EXPECT_NEAR(relative["filament_mm"].get<double>(), 8.0, 1e-9);
  const nlohmann::json absolute =
      estimateOf("M82\nM204 S700\nM205 Z0.2\nG1 X10 E5 F600\nG1 E3\nG1 E5\nG92 E0\nG1 X20 E4\n",
                 {"--limits", "max_jerk_x=4"});
  EXPECT_NEAR(absolute["filament_mm"].get<double>(), 9.0, 1e-9);
  const nlohmann::json& limits = absolute["limits"];
  EXPECT_EQ(limits["acceleration_extruding"]["value"], 700.0);
  EXPECT_EQ(limits["acceleration_extruding"]["from"], "file");
  EXPECT_EQ(limits["max_jerk_x"]["from"], "option");
  EXPECT_EQ(limits["max_jerk_x"]["value"], 4.0);
  EXPECT_EQ(limits["max_feedrate_x"]["from"], "default");
  // As written, not as the 32-bit float the word was read in.
  EXPECT_EQ(limits["max_jerk_z"]["value"], 0.2);
  // A job that extrudes nothing has no filament.
  EXPECT_TRUE(estimateOf("G1 X10 F600\n")["filament_mm"].is_null());
}

TEST(Estimate, TheSlicersSettingsBlockGivesLimitsUnderTheFilesOwnCodes) {
  const std::string settings =
      "; prusaslicer_config = begin\n; machine_max_acceleration_extruding = 100,960\n"
      "; machine_max_jerk_x = 0,8\n; machine_max_jerk_y = 0,8\n; machine_max_jerk_e = 0,8\n"
      "; prusaslicer_config = end\n";
  // 100 mm at 100 mm/s, speeding up and slowing down at 100 mm/s²: 2 s.
  const nlohmann::json estimate = estimateOf("M83\nG1 X100 E1 F6000\n" + settings);
  EXPECT_NEAR(estimate["seconds"].get<double>(), 2.0, 1e-9);
  EXPECT_EQ(estimate["limits"]["acceleration_extruding"]["from"], "slicer settings");
  // M204 set in the file wins, but is held under the settings' most.
  const nlohmann::json held = estimateOf("M83\nM204 P400\nG1 X100 E1 F6000\n" + settings,
                                         {"--limits", "acceleration_extruding=50"});
  EXPECT_NEAR(held["seconds"].get<double>(), 2.0, 1e-9);
  EXPECT_EQ(held["limits"]["acceleration_extruding"]["from"], "file");
}

TEST(Estimate, ThePicturesLegendGivesTheTimeAndFilament) {
  ScratchDirectory dir;
  // 70 mm at 600 mm/min: 7 s; a job of over an hour in hours, minutes and seconds.
  dir.write("mill.nc", "G1 X30 F600\nG1 Y40\n");
  dir.write("long.nc", "G1 X3723 F60\n");
  dir.write("round.nc", "G1 X3605 F60\n");
  dir.write("print.gcode", "M83\nM204 P0 T0\nM201 X0 Y0\nG1 X10 E1.25 F600\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{"-g", "a.svg", "mill.nc"}, "; estimated 7s<"},
      // Moved, the first line is 35 mm long: 7.5 s in all, to the nearest second.
      {{"-q", "-t", "x:5", "-o", "moved.nc", "-g", "a.svg", "mill.nc"}, "; estimated 8s<"},
      {{"-g", "a.svg", "long.nc"}, "; estimated 1h 2m 3s<"},
      // A unit between two others is given even when it is 0.
      {{"-g", "a.svg", "round.nc"}, "; estimated 1h 0m 5s<"},
      {{"-g", "a.svg", "print.gcode"}, "; estimated 1s, filament 1.25 mm<"},
  };
  for (const auto& [args, words] : runs) {
    SCOPED_TRACE(args.back());
    const ToolResult run = runTool(args, inDirectory(dir));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(dir.read("a.svg").find(words), std::string::npos);
  }
}

// The words of a picture's legend from "; estimated" to the tag's end.
std::string legendEstimate(const std::string& svg) {
  const std::size_t at = svg.find("; estimated");
  if (at == std::string::npos) return "";
  return svg.substr(at, svg.find('<', at) - at);
}

TEST(Estimate, ThePicturesLegendEstimatesTheFileWrittenOnAnyThreadsAndBlocks) {
  ScratchDirectory dir;
  // Layers of extrusion with retracts, travel, arcs, a dwell and settings that change the
  // limits midway: blocks cut anywhere guess where the machine stands and what E it holds.
  std::string print = "G21 G90\nM83\nM204 P800 R1000 T1200\nM205 X8 Y8\n";
  for (int layer = 0; layer < 40; ++layer) {
    print += "G1 Z" + std::to_string(0.2 * (layer + 1)) + " F600\n";
    for (int i = 0; i < 30; ++i) {
      const int x = 10 + (i * 7 + layer) % 50, y = 10 + (i * 11 + layer * 3) % 40;
      print += "G0 X" + std::to_string(x) + " Y" + std::to_string(y) + " F7200\n";
      print += "G1 X" + std::to_string(x + 5) + " Y" + std::to_string(y + 2) + " E0.31 F1800\n";
      print += "G2 X" + std::to_string(x + 9) + " Y" + std::to_string(y + 2) + " I2 J0 E0.2\n";
      print += "G1 E-0.8 F2400\nG1 E0.8\n";
    }
    if (layer == 20) print += "G4 P500\nM204 P400\nM201 X600 Y500\n";
  }
  dir.write("print.gcode", print);
  // The rewritten file drawn in dump mode, whose estimate is that of the lines it reads.
  const std::vector<std::string> rewrite = {"-q", "-s", "50", "-p", "-t", "x:3", "-o", "out.gcode"};
  std::vector<std::string> first = rewrite;
  first.insert(first.end(), {"print.gcode"});
  ASSERT_EQ(runTool(first, inDirectory(dir)).status, 0);
  ASSERT_EQ(runTool({"-q", "-g", "written.svg", "out.gcode"}, inDirectory(dir)).status, 0);
  const std::string written = legendEstimate(dir.read("written.svg"));
  ASSERT_NE(written.find("filament"), std::string::npos) << written;
  for (const char* threads : {"1", "2", "3", "15"}) {
    for (const char* blockBytes : {"", "300"}) {
      SCOPED_TRACE(std::string("-J ") + threads + ", blocks of " + blockBytes);
      ToolRun how = inDirectory(dir);
      if (*blockBytes != '\0') how.environment.emplace_back("PATHWRANGLE_BLOCK_BYTES", blockBytes);
      std::vector<std::string> args = {"-J", threads, "-g", "a.svg"};
      args.insert(args.end(), rewrite.begin(), rewrite.end());
      args.push_back("print.gcode");
      const ToolResult run = runTool(args, how);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(legendEstimate(dir.read("a.svg")), written);
    }
  }
  // Read from standard input and checked by --within, the lines are followed one after another.
  ToolRun piped = inDirectory(dir);
  piped.standardInput = print;
  std::vector<std::string> args = {"-J", "3", "--within", "-999:999,-999:999", "-g", "a.svg"};
  args.insert(args.end(), rewrite.begin(), rewrite.end());
  args.push_back("-");
  const ToolResult run = runTool(args, piped);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(legendEstimate(dir.read("a.svg")), written);
}

TEST(Estimate, ALimitThatIsNotOneIsAUsageError) {
  for (const char* limits : {"speed=5", "max_jerk_x", "max_jerk_x=fast", "max_jerk_x=-1",
                             "max_jerk_x=1,", "minimum_cruise_ratio=1"}) {
    SCOPED_TRACE(limits);
    ScratchDirectory dir;
    dir.write("job.nc", "G1 X1 F10\n");
    const ToolResult run = runTool({"-j", "--limits", limits, "job.nc"}, inDirectory(dir));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("invalid limit '"), std::string::npos) << run.err;
  }
}

// The moves are planned in stretches on as many threads as the run has: the estimate of a
// job of several stretches, with settings lines and dwells among them, is the same on any.
TEST(Estimate, IsTheSameOnAnyNumberOfThreads) {
  const std::string generator = PATHWRANGLE_GENERATOR;
  if (generator.empty()) GTEST_SKIP() << "the benchmarks are not built";
  ScratchDirectory dir;
  ToolRun how = inDirectory(dir);
  how.executable = "/bin/sh";
  ASSERT_EQ(testing::runTool({"-c", generator + " printer 4 > job.gcode"}, how).status, 0);
  std::string job = dir.read("job.gcode");
  // Every 20000th line break gains a dwell, a new acceleration or Klipper's limits.
  const std::vector<std::string> extra = {"G4 P250\n", "M204 S800\n",
                                          "SET_VELOCITY_LIMIT ACCEL=2000\n", "M204 P600 T900\n"};
  std::string mixed;
  std::size_t lines = 0;
  for (const char c : job) {
    mixed += c;
    if (c == '\n' && ++lines % 20000 == 0) mixed += extra[lines / 20000 % extra.size()];
  }
  dir.write("mixed.gcode", mixed);
  for (const char* file : {"job.gcode", "mixed.gcode"}) {
    SCOPED_TRACE(file);
    std::string first;
    for (const char* threads : {"1", "2", "3", "15"}) {
      const ToolResult run = runTool({"-J", threads, "-j", file}, inDirectory(dir));
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string estimate = nlohmann::json::parse(run.out)["estimate"].dump();
      if (first.empty()) first = estimate;
      EXPECT_EQ(estimate, first) << "-J " << threads;
    }
    EXPECT_NE(first.find("\"filament_mm\":"), std::string::npos);
  }
}

// A printer file whose first E comes after many travel moves (a long probing or wiping routine)
// still counts those moves: at least their length over their feed, whatever the threads.
TEST(Estimate, APrintersMovesBeforeALateFirstECount) {
  std::string job = "G21 G90 M82\nG1 F6000\n";
  const int travels = 70000;  // more than a planner holds back waiting for an E
  for (int i = 0; i < travels; ++i) job += i % 2 == 0 ? "G1 X10\n" : "G1 X0\n";
  job += "G1 X10 E1\n";
  ScratchDirectory dir;
  dir.write("job.gcode", job);
  // 10 mm at 100 mm/s a move, without acceleration.
  const double atFeed = travels * 0.1;
  std::string first;
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    const ToolResult run = runTool({"-J", threads, "-j", "job.gcode"}, inDirectory(dir));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json estimate = nlohmann::json::parse(run.out)["estimate"];
    EXPECT_GE(estimate["seconds"].get<double>(), atFeed);
    EXPECT_LT(estimate["seconds"].get<double>(), 2.0 * atFeed);
    if (first.empty()) first = estimate.dump();
    EXPECT_EQ(estimate.dump(), first);
  }
}

TEST(Estimate, EveryCorpusFileTakesAFiniteTime) {
  const std::vector<testing::CorpusFile> corpus = testing::corpusFiles();
  if (corpus.empty()) GTEST_SKIP() << "no corpus beside the source tree";
  for (const testing::CorpusFile& file : corpus) {
    if (file.name == "SOURCES.md") continue;
    SCOPED_TRACE(file.name);
    const nlohmann::json estimate = estimateOf(file.content);
    ASSERT_TRUE(estimate.is_object());
    const double seconds = estimate["seconds"].get<double>();
    EXPECT_TRUE(std::isfinite(seconds) && seconds >= 0.0);
  }
}

}  // namespace
}  // namespace pathwrangle
