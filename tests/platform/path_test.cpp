/*
 * Checks the path helpers on plain strings: taking the last component, dropping an extension and
 * adding one.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>

namespace pathwrangle {
namespace {

TEST(Path, NamesAndExtensions) {
  EXPECT_EQ(lastPathComponent("/usr/local/bin/pathwrangle"), "pathwrangle");
  EXPECT_EQ(lastPathComponent("pathwrangle"), "pathwrangle");
  // A dot counts only inside the last component and not as its first character, so dir.x/part and
  // .nc stay as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"dir/part.nc", "dir/part"},
      {"dir/a.b.nc", "dir/a.b"},
      {"part", "part"},
      {".nc", ".nc"},
      {"dir/.nc", "dir/.nc"},
      {"dir.x/part", "dir.x/part"},
      {"/abs/p.gcode", "/abs/p"},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(deletingPathExtension(path), base) << path;
  EXPECT_EQ(appendingPathExtension("dir/part_translated", "gcode"), "dir/part_translated.gcode");
}

}  // namespace
}  // namespace pathwrangle
