// A run on several threads cuts the file into blocks and rewrites each from the modes it
// guesses for the block's start; whatever the cut, it must give the bytes, messages and status
// of the run on one thread.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tool_names.h"

namespace pathwrangle {
namespace {

// What a run left: its status and streams, and the file it wrote, if any.
struct Outcome {
  ToolResult result;
  std::string written;
  bool wroteFile = false;
  std::string picture;  // of -g pic.svg
};

// Runs the tool on `input` with `args`, writing to a file unless the args say otherwise, on
// `threads` threads with blocks of `blockBytes` (0: the tool's own size).
Outcome runOn(const std::string& input, const std::vector<std::string>& args, int threads,
              int blockBytes, bool fromStandardInput = false) {
  ScratchDirectory dir;
  dir.write("in.gcode", input);
  ToolRun how = testing::inDirectory(dir);
  if (blockBytes > 0)
    how.environment.emplace_back("PATHWRANGLE_BLOCK_BYTES", std::to_string(blockBytes));
  std::vector<std::string> all = {"-J", std::to_string(threads)};
  if (fromStandardInput) {
    how.standardInput = input;
    all.insert(all.end(), {"-i", "-"});
  } else {
    all.insert(all.end(), {"-i", "in.gcode"});
  }
  all.insert(all.end(), args.begin(), args.end());
  const bool rewrites = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "-s" || arg == "-t" || arg == "-r" || arg == "-m";
  });
  if (rewrites && !fromStandardInput) all.insert(all.end(), {"-o", "out.gcode"});
  Outcome outcome;
  outcome.result = testing::runTool(all, how);
  outcome.wroteFile = dir.exists("out.gcode");
  if (outcome.wroteFile) outcome.written = dir.read("out.gcode");
  if (dir.exists("pic.svg")) outcome.picture = dir.read("pic.svg");
  return outcome;
}

// Standard error without the time and process id of the log lines.
std::string withoutLogStamps(const std::string& err) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+ (\S+)\[\d+\])");
  return std::regex_replace(err, stamp, "$1");
}

void expectSame(const Outcome& one, const Outcome& many, const std::string& what) {
  EXPECT_EQ(one.result.status, many.result.status) << what;
  EXPECT_EQ(withoutLogStamps(one.result.err), withoutLogStamps(many.result.err)) << what;
  EXPECT_EQ(one.result.out, many.result.out) << what;
  EXPECT_EQ(one.wroteFile, many.wroteFile) << what;
  EXPECT_TRUE(one.written == many.written) << what << ": the files differ";
  EXPECT_TRUE(one.picture == many.picture) << what << ": the pictures differ";
}

const std::vector<std::vector<std::string>>& argumentSets() {
  static const std::vector<std::vector<std::string>> sets = {
      {},                               // the text report
      {"-j"},                           // the JSON report
      {"-s", "150", "-t", "x:1,y:-2"},  // the benchmark's transform
      {"-k", "-s", "150", "-t", "x:1,y:-2"},
      {"-c", "-s", "-2", "-p"},
      {"-r", "30"},  // the turn follows the position
      {"-k", "-m", "y@3", "-t", "z:1"},
      {"-t", "x:1", "--within", "-300:300,-300:300"},  // checked on its own beside the blocks
      {"-s", "150", "--align", "0,0"},                 // measured in blocks before the rewriting
  };
  return sets;
}

// The same with a picture, which follows the blocks' lines in order.
std::vector<std::vector<std::string>> argumentSetsAndPicture() {
  std::vector<std::vector<std::string>> sets = argumentSets();
  sets.push_back({"-s", "50", "-g", "pic.svg"});
  // A turn's words follow the position from line to line: so do the picture's.
  sets.push_back({"-r", "30", "-g", "pic.svg"});
  return sets;
}

std::string join(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += arg + " ";
  return text;
}

// Lines whose modes reach far: a byte-order mark, an inch section, G91 and G91.1 runs, a
// canned cycle whose R is a plane, arcs, parameters (counted by line number), closing lines
// within the file, a NURBS block,
// CR LF and lone CR breaks, a line of 100 KB, and no break at the end.
std::string farReachingModes() {
  std::string text =
      "\xEF\xBB\xBF"
      "G21 G90 G17\r\nG0 X1 Y2 Z3\r\nG20\nG1 X1 Y1 F10\n";
  text += "(inches)\nG1 X2\rG1 Y3\rG91\nG1 X0.5 Y0.5\nG1 X-0.25\nG91.1\nG2 X1 Y1 I0.5 J0.5\n";
  text += "#1=5\nG1 X#1 Y[#1*2]\nG90\nG21\nG81 X5 Y5 Z-1 R2 F100\nX6\nY7\nX8 Y9\nG80\n";
  text += "G0 X" + std::string(100 * 1024, '1') + "\n";
  text += "(" + std::string(100 * 1024, 'c') + ")\n";
  // Every other absolute position is above 0, so that the closing lines held back show.
  text += "G1 X0 Y0\n(a closing line within the file)\nG1 X0 Y0\nG1 X5 Y5\n";
  text += "G5.2 X1 Y1 P1 L3\nX2 Y2 P1\nG5.3\nG0 X10 Y10\nG91\nG0 X1\nG0 Y1\nG90\n";
  text += "G18\nG1 Z1 X1\nG17\nG1 X3 Y4\nM2";
  return text;
}

TEST(Threads, GiveTheBytesOfOneThreadWhereverTheBlocksStart) {
  const std::string input = farReachingModes();
  for (const std::vector<std::string>& args : argumentSetsAndPicture()) {
    const Outcome one = runOn(input, args, 1, 0);
    for (const int blockBytes : {1, 7, 64, 300, 4096, 150 * 1024}) {
      expectSame(one, runOn(input, args, 3, blockBytes),
                 join(args) + "in blocks of " + std::to_string(blockBytes));
    }
  }
}

// Under a turn a line that names one of X and Y needs where the other is, and the JSON
// report's boxes need where every move starts: after a G91 run, a block's guess knows the
// axes but at the wrong place. The report's run also shifts the origin (G92) and extrudes by
// increments (M83) with a tool chosen long before. Further apart than a guess looks back:
// the tools change every 80 KB, and drill with planes set 60 KB before; in the layers, Z and the
// tool change every 60 KB; in the extrusion, E is set (G92 E) and made relative (M83) 70 KB before
// the moves whose extrusion it decides. The JSON report, the measure for --align and --center and
// the check of --within follow a block whose guess was wrong again from the true start until it
// stands where the guess had it.
TEST(Threads, FollowWhereTheToolReallyIs) {
  std::string turned = "G21 G90 G17 G0 X10 Y10\nG91\n";
  for (int i = 0; i < 40; ++i) turned += "G0 X1\n";
  turned += "G90\nY5\nX7\nG91\n";
  for (int i = 0; i < 40; ++i) turned += "G1 Y-1\n";
  turned += "G90\nX3\n";
  std::string reported = "G21 G90 G0 X0 Y0 Z0\nG92 X100\nT3\nM83\nG91\n";
  for (int i = 0; i < 40; ++i) reported += "G1 X1 E0.5\n";
  reported += "G90\nG1 Y5 E-1\nG91\n";
  for (int i = 0; i < 40; ++i) reported += "G1 Y-1 E0.5\n";
  reported += "G90\nG0 X3\n";
  std::string layers = "G21 G90 M82 G92 E0\n";
  for (int layer = 1, e = 0; layer <= 8; ++layer) {
    layers += "T" + std::to_string(layer) + "\nG1 Z" + std::to_string(layer) + "\n";
    for (int i = 0; i < 3000; ++i) {
      layers += "G1 X" + std::to_string(i % 200) + " Y" + std::to_string(i * 7 % 150) + " E" +
                std::to_string(++e) + "\n";
    }
  }
  // Only the moves to X 500 and X -300 name E: the first does not extrude (E falls), the
  // second does (M83).
  std::string extrusion = "G21 G90 M82 G92 E10\nG0 X0 Y0 Z0\n";
  const auto stretch = [&extrusion](int count) {
    for (int i = 0; i < count; ++i) {
      extrusion += "G1 X" + std::to_string(i % 200) + " Y" + std::to_string(i * 7 % 150) + "\n";
    }
  };
  stretch(3500);
  extrusion += "G92 E100\n";
  stretch(7000);
  extrusion += "G1 X500 Y5 E50\n";
  stretch(3000);
  extrusion += "M83\nG92 E10\n";
  stretch(7000);
  extrusion += "G1 X-300 Y5 E0.5\n";
  stretch(3000);
  // Each tool cuts in a place of its own, the tool changed every 80 KB at one height.
  std::string tools = "G21 G90 G0 X0 Y0 Z1\n";
  for (int tool = 1; tool <= 6; ++tool) {
    tools += "T" + std::to_string(tool) + " M6\n";
    for (int i = 0; i < 6000; ++i) {
      tools += "G1 X" + std::to_string(tool * 1000 + i % 200) + " Y" + std::to_string(i * 7 % 150) +
               "\n";
    }
  }
  // Each tool drills a place of its own, the holes named 60 KB after their cycle's planes:
  // the second tool's holes start lower than the first's, the third's end higher. Each hole
  // retracts to the height the cycle began at (G98), so that only the planes tell the cycles
  // apart.
  std::string holes = "G21 G90 G17 G0 X0 Y0 Z20\n";
  const char* const planes[] = {"Z-4 R4", "Z-4 R1", "Z-1 R4"};
  for (int tool = 1; tool <= 3; ++tool) {
    holes += "T" + std::to_string(tool) + " M6\nG98 G81 X" + std::to_string(tool * 1000) + " Y0 " +
             planes[tool - 1] + " F100\n";
    for (int i = 0; i < 6000; ++i) {
      holes +=
          "X" + std::to_string(tool * 1000 + i % 200) + " Y" + std::to_string(i * 7 % 150) + "\n";
    }
    holes += "G80\n";
  }
  struct Case {
    std::string input;
    std::vector<std::string> args;
    std::vector<int> blockBytes;
    int status;
  };
  const std::vector<Case> cases = {
      {turned, {"-r", "30"}, {1, 7, 64}, 0},
      {turned, {"-r", "30", "-g", "pic.svg"}, {1, 7, 64}, 0},
      {reported, {"-j"}, {1, 7, 64}, 0},
      {reported, {}, {1, 7, 64}, 0},
      {reported, {"-s", "2", "--align", "0,0"}, {1, 7, 64}, 0},
      // X reaches 36 at line 41.
      {reported, {"-t", "x:0", "--within", "-100:35,-50:50"}, {1, 7, 64}, 1},
      {layers, {"-j"}, {40000, 70000}, 0},
      {layers, {"-s", "2", "--center", "0,0"}, {40000}, 0},
      {layers, {"-s", "200", "--within", "0:400,0:400"}, {40000}, 0},
      {layers, {"-s", "200", "--within", "0:400,0:400,0:13"}, {40000}, 1},  // the seventh layer
      {extrusion, {"-j"}, {30000}, 0},
      {tools, {"-j"}, {40000}, 0},
      {holes, {"-j"}, {40000}, 0},
      // The picture's colours follow the tool, its travel whether E came before; its ink decides
      // what each later move adds.
      {tools, {"-t", "x:1", "-g", "pic.svg"}, {40000}, 0},
      {holes, {"-t", "x:1", "-g", "pic.svg"}, {40000}, 0},
      {layers, {"-t", "x:1", "-g", "pic.svg"}, {40000, 70000}, 0},
      {extrusion, {"-t", "x:1", "-g", "pic.svg"}, {30000}, 0},
      {layers, {"-s", "200", "--within", "0:400,0:400", "-g", "pic.svg"}, {40000}, 0},
  };
  for (const auto& [input, args, blockBytes, status] : cases) {
    const Outcome one = runOn(input, args, 1, 0);
    EXPECT_EQ(one.result.status, status) << one.result.err;
    for (const int bytes : blockBytes) {
      expectSame(one, runOn(input, args, 3, bytes),
                 join(args) + "in blocks of " + std::to_string(bytes));
    }
  }
}

TEST(Threads, GiveTheBytesOfOneThreadOnRealFilesAndFuzzSeeds) {
  const std::vector<testing::CorpusFile> corpus = testing::corpusFiles();
  ASSERT_FALSE(corpus.empty());
  for (const testing::CorpusFile& file : corpus) {
    for (const std::vector<std::string>& args : argumentSetsAndPicture()) {
      expectSame(runOn(file.content, args, 1, 0), runOn(file.content, args, 4, 1499),
                 file.name + ": " + join(args));
    }
  }
  // The seeds are small and odd: blocks of a few lines, and the renderings and the report.
  const std::vector<std::vector<std::string>> seedArgs = {
      {"-j"}, {"-s", "150", "-t", "x:1,y:-2"}, {"-k", "-r", "30"}};
  const std::filesystem::path seeds = std::filesystem::path(PATHWRANGLE_SOURCE_DIR) / "fuzz/seeds";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(seeds)) {
    if (!entry.is_regular_file()) continue;
    ScratchDirectory dir;
    std::filesystem::copy_file(entry.path(), dir.file("seed"));
    const std::string seed = dir.read("seed");
    for (const std::vector<std::string>& args : seedArgs) {
      expectSame(runOn(seed, args, 1, 0), runOn(seed, args, 4, 97),
                 entry.path().filename().string() + ": " + join(args));
    }
  }
}

TEST(Threads, GiveTheBytesOfOneThreadOnTheBenchmarkFiles) {
  const std::string generator = PATHWRANGLE_GENERATOR;
  if (generator.empty()) GTEST_SKIP() << "the benchmarks are not built";
  for (const char* style : {"printer", "cnc"}) {
    ScratchDirectory dir;
    ToolRun how = testing::inDirectory(dir);
    how.executable = "/bin/sh";
    const ToolResult made = testing::runTool({"-c", generator + " " + style + " 1 > job"}, how);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string input = dir.read("job");
    for (const std::vector<std::string>& args : argumentSetsAndPicture()) {
      expectSame(runOn(input, args, 1, 0), runOn(input, args, 4, 5000),
                 std::string(style) + ": " + join(args));
    }
  }
}

TEST(Threads, ReadStandardInputBlockByBlock) {
  const std::string input = farReachingModes();
  const std::vector<std::string> args = {"-k", "-s", "150", "-t", "x:1,y:-2"};
  const Outcome one = runOn(input, args, 1, 0, true);
  EXPECT_EQ(one.result.status, 0) << one.result.err;
  expectSame(one, runOn(input, args, 3, 50, true), "standard input");
}

// A refused line and text that is not UTF-8 are reported as the run on one thread reports
// them, with the same line number and byte offset, and nothing is written; text that is not
// UTF-8 is reported wherever it stands.
TEST(Threads, ReportTheFirstRefusalAndTheFirstBadByteOfOneThread) {
  std::string arcs;
  for (int i = 0; i < 200; ++i) arcs += "G1 X" + std::to_string(i) + " Y1\n";
  arcs += "G18\nG2 X1 Z1 I1 K0\n";
  for (int i = 0; i < 200; ++i) arcs += "G2 X1 Z" + std::to_string(i) + " I1 K0\n";
  std::string badText = arcs;
  badText.insert(1500, "\xFF");
  // Past the refused line, and further than one thread reads ahead.
  std::string lateBadByte = arcs;
  for (int i = 0; i < 300000; ++i) lateBadByte += "G1 X1\n";
  lateBadByte += "\xFF\n";
  struct Case {
    std::string name;
    std::string input;
    std::vector<std::string> args;
    std::vector<int> blockBytes = {5, 100, 1000};
  };
  const std::vector<Case> cases = {
      {"an arc outside XY under -p", arcs, {"-p", "-s", "2"}},
      {"an arc in G18 under a turn", arcs, {"-r", "90"}},
      {"a byte that is not UTF-8", badText, {"-s", "2"}},
      {"a byte that is not UTF-8, measured", badText, {}},
      {"a byte that is not UTF-8 after a refused line",
       lateBadByte,
       {"-p", "-s", "2"},
       {1000, 100000}},
  };
  for (const Case& c : cases) {
    const Outcome one = runOn(c.input, c.args, 1, 0);
    EXPECT_EQ(one.result.status, 1) << c.name;
    EXPECT_FALSE(one.wroteFile) << c.name;
    // A file that cannot be read is reported as such, whatever else it holds.
    EXPECT_EQ(one.result.err.find("not valid UTF-8") != std::string::npos,
              c.input.find('\xFF') != std::string::npos)
        << c.name << ": " << one.result.err;
    for (const int blockBytes : c.blockBytes) {
      expectSame(one, runOn(c.input, c.args, 4, blockBytes), c.name);
    }
  }
}

TEST(Threads, TakeOnlyAWholeNumberOfThreads) {
  for (const char* count : {"0", "-1", "2x", "", "1025"}) {
    const ToolResult result = testing::runTool({"-J", count, "-i", "in.gcode"});
    EXPECT_EQ(result.status, 1) << count;
    EXPECT_EQ(result.err, "pathwrangle: invalid thread count '" + std::string(count) +
                              "': give a whole number from 1 to 1024\n");
  }
  const ToolResult missing = testing::runTool({"-i", "in.gcode", "--threads"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("threads"), std::string::npos) << missing.err;
}

// The threads of process `pid` besides its first, at most, sampled until it ends; its status
// in `*status`.
int mostOtherThreads(int pid, int* status) {
  int most = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (;;) {
    if (waitpid(pid, status, WNOHANG) == pid) return most;
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it(tasks, error), end; !error && it != end;
         it.increment(error)) {
      ++count;
    }
    most = std::max(most, count - 1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// With -J N a run starts at most N workers and three threads for reading, writing and
// flushing; with -J 1 its passes run on the first thread, with only the flusher of a file
// written beside, but for the JSON report and the picture, which keep threads of their own.
TEST(Threads, EveryModeKeepsToTheThreadsItIsGiven) {
  const std::string generator = PATHWRANGLE_GENERATOR;
  if (generator.empty()) GTEST_SKIP() << "the benchmarks are not built";
  ScratchDirectory dir;
  ToolRun how = testing::inDirectory(dir);
  how.executable = "/bin/sh";
  const ToolResult made = testing::runTool({"-c", generator + " cnc 12 > job.nc"}, how);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<std::vector<std::string>> modes = {
      {},
      {"-j"},
      {"-s", "150", "-o", "out.nc"},
      {"-s", "150", "-o", "-"},
      {"-k", "-r", "10", "-o", "out.nc"},
      {"--align", "0,0", "-s", "150", "-o", "out.nc"},
      {"-m", "x", "--center", "0,0", "-o", "out.nc"},
      {"--within", "-9999:9999,-9999:9999,-999:999", "-o", "-"},
      {"-r", "30", "--within", "-9999:9999,-9999:9999,-999:999", "-o", "-"},
      // A file written is checked beside its rewriting, on the same workers.
      {"--within", "-9999:9999,-9999:9999,-999:999", "-s", "150", "-o", "out.nc"},
      {"-r", "30", "--within", "-9999:9999,-9999:9999,-999:999", "-o", "out.nc"},
  };
  // Beside the workers of a run on several threads, the picture is drawn on its own.
  const std::vector<std::vector<std::string>> besideWorkers = {
      {"-g", "pic.svg", "-t", "x:1", "-o", "-"},
  };
  const std::vector<std::string> kOwnThreads = {"-j", "-g"};
  for (const int threads : {1, 3}) {
    std::vector<std::vector<std::string>> runs = modes;
    if (threads == 1) runs.insert(runs.end(), besideWorkers.begin(), besideWorkers.end());
    for (const std::vector<std::string>& mode : runs) {
      std::vector<std::string> args = {"-J", std::to_string(threads)};
      args.insert(args.end(), mode.begin(), mode.end());
      args.push_back("job.nc");
      int status = 0;
      const int most =
          mostOtherThreads(testing::startToolQuietly(args, testing::inDirectory(dir)), &status);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << join(args);
      const bool ownThreads = std::find_first_of(mode.begin(), mode.end(), kOwnThreads.begin(),
                                                 kOwnThreads.end()) != mode.end();
      const bool flushed = std::find(mode.begin(), mode.end(), "out.nc") != mode.end();
      EXPECT_LE(most, threads > 1 ? threads + 3 : ownThreads ? 3 : flushed ? 1 : 0) << join(args);
    }
  }
}

}  // namespace
}  // namespace pathwrangle
