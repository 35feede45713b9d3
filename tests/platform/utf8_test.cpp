#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace pathwrangle {
namespace {

TEST(Utf8, FindsTheFirstIllFormedByte) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"G1 X10", std::string::npos},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::string::npos},
      {std::string("a\0b", 3), std::string::npos},
      {"ab\xC0\x80", 2},              // overlong NUL
      {"\xE0\x80\x80", 0},            // overlong three-byte form
      {"x\xED\xA0\x80", 1},           // surrogate
      {"\xF4\x90\x80\x80", 0},        // above U+10FFFF
      {"G1 \xE2\x82", 3},             // truncated at the end
      {"12345678\xE2\x82 ", 8},       // truncated before ASCII
      {"\x80", 0},                    // lone continuation byte
      {"0123456789\xFF", 10},         // never valid
  };
  for (const auto& [text, offset] : cases) {
    EXPECT_EQ(firstInvalidUtf8(text), offset) << ::testing::PrintToString(text);
  }
  EXPECT_TRUE(isAscii("G1 X10 Y5 ; plain"));
  EXPECT_FALSE(isAscii("G1 X10 Y5 ; caf\xC3\xA9"));
}

}  // namespace
}  // namespace pathwrangle
