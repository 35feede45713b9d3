/*
 * Runs LineSplitter over texts in memory and compares the pieces it hands out with the expected
 * ones. piecesOf drains a splitter for both table-driven checks, while the end of the first test
 * steps one by hand to look at atFinalPiece between calls. A text gives one piece more than it has
 * breaks, so an empty text gives one empty piece.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line_splitter.h"

namespace pathwrangle {
namespace {

std::vector<std::string> piecesOf(std::string_view text) {
  std::vector<std::string> pieces;
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) pieces.emplace_back(piece);
  return pieces;
}

TEST(LineSplitter, EachBreakEndsOnePiece) {
  using Pieces = std::vector<std::string>;
  // CR LF is one break, but LF CR is two. In the row with c, the CR CR LF after b counts as a lone
  // CR and then a pair, which leaves one empty piece between b and c.
  const std::pair<std::string, Pieces> cases[] = {
      {"", {""}},
      {"G1", {"G1"}},
      {"a\n", {"a", ""}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\n\rb\r\r\nc\r", {"a", "", "b", "", "c", ""}},
      {"a\vb\fc\rd", {"a", "b", "c", "d"}},
      {"a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", {"a", "b", "c", "d"}},
      {"a\xC2\xA0" "b\xE2\x80\xA7" "c", {"a\xC2\xA0" "b\xE2\x80\xA7" "c"}},
      {"\n\n", {"", "", ""}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3), ""}},
  };
  for (const auto& [text, pieces] : cases) {
    EXPECT_EQ(piecesOf(text), pieces) << ::testing::PrintToString(text);
  }
  LineSplitter lines("a\nb");
  std::string_view piece;
  ASSERT_TRUE(lines.next(&piece));
  EXPECT_FALSE(lines.atFinalPiece());
  ASSERT_TRUE(lines.next(&piece));
  EXPECT_TRUE(lines.atFinalPiece());
  EXPECT_FALSE(lines.next(&piece));
}

// The search goes sixteen bytes at a time with a byte-wise tail: each break, and each lead
// byte that begins no break, is found or passed over at every position of a line.
TEST(LineSplitter, FindsEachBreakAtEveryPosition) {
  const char* const breaks[] = {"\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8",
                                "\xE2\x80\xA9"};
  // These share first bytes with a break, as C2 A0 does with C2 85, or lie just outside the range
  // from LF to CR, as tab and 0E do.
  const char* const lookalikes[] = {"\xC2\xA0", "\xE2\x80\xA7", "\xE2\x82\xAC", "\t", "\x0E"};
  for (std::size_t position = 0; position < 40; ++position) {
    for (const std::size_t afterLength : {0, 3, 20}) {
      const std::string before(position, 'x');
      const std::string after(afterLength, 'y');
      for (const char* lineBreak : breaks) {
        EXPECT_EQ(piecesOf(before + lineBreak + after), (std::vector<std::string>{before, after}))
            << position << " " << ::testing::PrintToString(lineBreak);
      }
      for (const char* other : lookalikes) {
        const std::string text = before + other + after;
        EXPECT_EQ(piecesOf(text), std::vector<std::string>{text})
            << position << " " << ::testing::PrintToString(other);
      }
    }
  }
}

}  // namespace
}  // namespace pathwrangle
