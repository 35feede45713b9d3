/*
 * Writes one log line to a temporary file, reads it back and checks its shape and that the
 * bracketed number is this process's id.
 */
#include "platform/log_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

namespace pathwrangle {
namespace {

TEST(LogLine, StampsTimeProgramAndProcess) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  logLine("pathwrangle", "Error opening input: x", stream);
  // C requires a flush or a move between writing and reading one stream; this also goes back to
  // the start.
  std::rewind(stream);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
  std::fclose(stream);
  const std::regex shape(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} pathwrangle\[(\d+)\] Error opening input: x\n)");
  std::cmatch match;
  ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
  EXPECT_EQ(std::stol(match[1]), static_cast<long>(::getpid()));
}

}  // namespace
}  // namespace pathwrangle
