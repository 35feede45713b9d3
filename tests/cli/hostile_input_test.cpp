// Inputs and conditions that real files and real machines produce rarely or never: the tool
// must end every one of them with a clear result, never a crash, a hang or a damaged file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

const std::string kScaled = std::string(messages::kScaled) + "\n";
const std::string kTranslated = std::string(messages::kTranslated) + "\n";
const std::string kDefaultScale = std::string(messages::kDefaultScale) + "\n";

struct HostileCase {
  const char* name;
  std::string input;
  std::vector<std::string> args;  // after '-i part.nc'
  int status;
  std::string out;        // expected standard output, or "" with a read error
  const char* errorPart;  // part of the logged read error, or nullptr for none
  const char* outputName;
  std::string outputBytes;
};

std::string repeat(const std::string& text, std::size_t times) {
  std::string result;
  result.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) result += text;
  return result;
}

TEST(HostileInput, EachEndsWithAClearResult) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
  std::string thirtyThousandKeys = "x:1";
  for (int i = 1; i < 30000; ++i) thirtyThousandKeys += ",x:1";
  const HostileCase cases[] = {
      {"overlong encoding", "G1 X1 \xC0\xAF\n", {"-s", "200"}, 1, "", "offset 6", nullptr, ""},
      {"surrogate", "G1 \xED\xA0\x80\n", {"-s", "200"}, 1, "", "offset 3", nullptr, ""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {}, 1, "", "offset 0", nullptr, ""},
      {"truncated sequence", "G1 X1\xE2\x82", {"-s", "200"}, 1, "", "offset 5", nullptr, ""},
      {"lone continuation byte", "G1\n\x80G1\n", {}, 1, "", "offset 3", nullptr, ""},
      {"binary file", binary, {"-s", "200"}, 1, "", "not valid UTF-8", nullptr, ""},
      {"NUL bytes", std::string("G1 X1\0Y2\n\0\n", 11), {"-s", "200"}, 0, kScaled, nullptr,
       "part_scaled-200pct.gcode", std::string("G1 X2 Y4 \n\0" "0 \nG1 X0 Y0", 22)},
      {"64 MB line without a break", repeat("G1 X1 Y2 ", 64 << 20 >> 3), {"-s", "200"}, 0,
       kScaled, nullptr, "part_scaled-200pct.gcode",
       repeat("G1 X2 Y4 ", 64 << 20 >> 3) + "\nG1 X0 Y0"},
      {"a million digits", "G1 X" + std::string(1'000'000, '7') + "\n", {"-s", "200"}, 0,
       kScaled, nullptr, "part_scaled-200pct.gcode", "G1 Xinf \nG1 X0 Y0"},
      {"ten million empty lines", std::string(10'000'000, '\n'), {"-s", "200", "-c"}, 0,
       kScaled, nullptr, "part_scaled-200pct.gcode",
       std::string(9'999'999, '\n') + "\nG1 X0 Y0"},
      {"only carriage returns", std::string(1'000'000, '\r'), {"-s", "200"}, 0, kScaled,
       nullptr, "part_scaled-200pct.gcode", "G1 X0 Y0"},
      {"nested and unbalanced parentheses",
       "G1 X1 " + std::string(10000, '(') + "a" + std::string(10000, ')') + " Y2\n" +
           std::string(100000, '(') + "\nG1 X1 ) Y2 (\n)G1 X3\n",
       {"-s", "200"}, 0, kScaled, nullptr, "part_scaled-200pct.gcode",
       "G1 X2 Y4 \nG1 X2 Y4 \n)0 G1 X6 \nG1 X0 Y0"},
      // A scale of -0 or 0x10 (read as its leading 0) is refused as -s 0: see the turn tests.
      {"thirty thousand offsets", "G1 X1 Y1\n", {"-t", thirtyThousandKeys}, 0,
       std::string(kDefaultScale) + kTranslated, nullptr, "part_translated.gcode",
       "G1 X30001 Y1 \nG1 X0 Y0"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("part.nc", c.input);
    std::vector<std::string> args = {"-i", "part.nc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolRun how;
    how.workingDirectory = dir.path();
    const ToolResult result = runTool(args, how);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    if (c.errorPart != nullptr) {
      EXPECT_NE(result.err.find("Error opening input: "), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(c.errorPart), std::string::npos) << result.err;
    } else {
      EXPECT_EQ(result.err, "");
    }
    if (c.outputName != nullptr) {
      ASSERT_TRUE(dir.exists(c.outputName));
      const std::string written = dir.read(c.outputName);
      EXPECT_EQ(written.size(), c.outputBytes.size());
      EXPECT_TRUE(written == c.outputBytes) << "first bytes: " << written.substr(0, 80);
    } else {
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
    }
  }
}

// A 24 MB job in a scratch directory, with a run that is ended by a signal part-way.
class InterruptedJob {
 public:
  InterruptedJob() {
    std::string input;
    for (int i = 0; i < 800000; ++i) {
      input += "G1 X" + std::to_string(i % 977) + ".25 Y-3.5 E0.0451\n";
    }
    dir_.write("part.nc", input);
    how_.workingDirectory = dir_.path();
  }

  const ScratchDirectory& dir() const { return dir_; }

  // The output of a run that completes.
  std::string complete() {
    EXPECT_EQ(runTool({"-i", "part.nc", "-s", "150"}, how_).status, 0);
    return dir_.read("part_scaled-150pct.gcode");
  }

  // Puts an old output in place, sends `signal` to a run `delayMs` after its start, and returns
  // what the output file holds afterwards.
  std::string interrupt(int signal, int delayMs) {
    dir_.write("part_scaled-150pct.gcode", "old output");
    const int pid = startToolQuietly({"-i", "part.nc", "-s", "150"}, how_);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return dir_.read("part_scaled-150pct.gcode");
  }

 private:
  ScratchDirectory dir_;
  ToolRun how_;
};

TEST(Faults, KilledDuringALargeWriteLeavesTheOldOutputOrTheWholeNewOne) {
  InterruptedJob job;
  const std::string complete = job.complete();
  int sawOld = 0;
  for (const int delayMs : {1, 5, 20, 50, 100, 200, 400}) {
    SCOPED_TRACE(delayMs);
    const std::string now = job.interrupt(SIGKILL, delayMs);
    EXPECT_TRUE(now == "old output" || now == complete) << "size " << now.size();
    sawOld += now == "old output";
    // A killed run may leave its temporary file; nothing else.
    for (const std::string& name : job.dir().entries()) {
      EXPECT_TRUE(name == "part.nc" || name == "part_scaled-150pct.gcode" ||
                  name.rfind(".pathwrangle-", 0) == 0)
          << name;
    }
  }
  EXPECT_GT(sawOld, 0);
}

TEST(Faults, InterruptedRunsRemoveTheirTemporaryFile) {
  InterruptedJob job;
  const std::string complete = job.complete();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const int delayMs : {2, 30, 80}) {
      SCOPED_TRACE(::testing::Message() << "signal " << signal << " after " << delayMs << " ms");
      const std::string now = job.interrupt(signal, delayMs);
      EXPECT_TRUE(now == "old output" || now == complete) << now.size();
      EXPECT_EQ(job.dir().entries(),
                (std::vector<std::string>{"part.nc", "part_scaled-150pct.gcode"}));
    }
  }
}

}  // namespace
}  // namespace pathwrangle
