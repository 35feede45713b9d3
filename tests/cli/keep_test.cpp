// The tool with -k: bytes it does not move come out as they went in, whatever their encoding,
// and the reports read the same lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tool_names.h"

namespace pathwrangle {
namespace {

// CP1252 comments, a lone CR, a CR LF and no break at the end.
const std::string kCamFile =
    "(Fr\xE4ser \xD8"
    "6)\r\nG0 X1 Y1 ; Stra\xDF"
    "e\rG1 X5 Y6\nG1 X7 Y8";

TEST(Keep, ReadsAnyBytesAndWritesThemBackWithOnlyTheMovedNumbersChanged) {
  ScratchDirectory dir;
  dir.write("cam.nc", kCamFile);
  for (const char* keep : {"-k", "--keep"}) {
    const ToolResult result =
        runTool({keep, "-q", "-t", "x:10", "-o", "moved.nc", "cam.nc"}, inDirectory(dir));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.read("moved.nc"),
              "(Fr\xE4ser \xD8"
              "6)\r\nG0 X11 Y1 ; Stra\xDF"
              "e\rG1 X15 Y6\nG1 X17 Y8");
  }
  // Without -k such a file is refused, as before.
  EXPECT_EQ(runTool({"-t", "x:10", "-o", "plain.nc", "cam.nc"}, inDirectory(dir)).status, 1);
}

TEST(Keep, ReportsReadTheLinesThatKeepingReads) {
  ScratchDirectory dir;
  dir.write("cam.nc", kCamFile);
  const ToolResult input = runTool({"-k", "-j", "cam.nc"}, inDirectory(dir));
  EXPECT_EQ(input.status, 0) << input.err;
  EXPECT_NE(input.out.find("\"lines\":4,"), std::string::npos) << input.out;
  EXPECT_NE(input.out.find("\"max\":{\"x\":7.0,\"y\":8.0"), std::string::npos) << input.out;
  // The rewritten file's report, read through its own breaks, lone CR included.
  const ToolResult moved =
      runTool({"-k", "-j", "-t", "x:10", "-o", "moved.nc", "cam.nc"}, inDirectory(dir));
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_NE(moved.out.find("\"lines\":4,"), std::string::npos) << moved.out;
  EXPECT_NE(moved.out.find("\"max\":{\"x\":17.0,\"y\":8.0"), std::string::npos) << moved.out;
  EXPECT_NE(moved.out.find("\"min\":{\"x\":11.0,\"y\":1.0"), std::string::npos) << moved.out;
  const ToolResult dump = runTool({"-k", "cam.nc"}, inDirectory(dir));
  EXPECT_NE(dump.out.find("Max X-offset value: 7.000000"), std::string::npos) << dump.out;
}

TEST(Keep, ChangesTheTextButNeverTheMotion) {
  // The picture follows the words the rewriting reads and writes: the same with -k as without.
  ScratchDirectory dir;
  const std::string examples = std::string(PATHWRANGLE_SOURCE_DIR) + "/examples/";
  for (const std::string& input : {examples + "router-arcs.nc", examples + "printer-cube.gcode"}) {
    SCOPED_TRACE(input);
    const ToolResult plain =
        runTool({"-q", "-t", "x:-10,y:10", "-s", "150", "-o", "out.nc", "-g", "plain.svg", input},
                inDirectory(dir));
    const ToolResult kept = runTool(
        {"-k", "-q", "-t", "x:-10,y:10", "-s", "150", "-o", "out.nc", "-g", "kept.svg", input},
        inDirectory(dir));
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(dir.read("kept.svg"), dir.read("plain.svg"));
  }
}

}  // namespace
}  // namespace pathwrangle
