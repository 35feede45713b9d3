/*
 * Checks parseOffsets on a table of short texts and on one long list. The parsed words are
 * flattened to pairs of letter and value, so that a whole result compares with == and its order
 * counts too.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rewrite/offsets.h"

namespace pathwrangle {
namespace {

using Words = std::vector<std::pair<std::string, float>>;

Words wordsOf(const Offsets& offsets) {
  Words words;
  for (const GCode& offset : offsets) words.emplace_back(offset.letter(), offset.value());
  return words;
}

TEST(ParseOffsets, EveryPieceGivesOneWordInOrder) {
  // Colon and equals sign both end the key, and a later number replaces an earlier one: x:1:2
  // gives X 2. An empty piece still gives a word, so ",," yields three with an empty letter and
  // the value 0.
  const std::pair<const char*, Words> cases[] = {
      {"x:-10,y:10", {{"X", -10.0f}, {"Y", 10.0f}}},
      {"X=5", {{"X", 5.0f}}},
      {"x", {{"X", 0.0f}}},
      {"x:1:2", {{"X", 2.0f}}},
      {"x=1:2", {{"X", 2.0f}}},
      {"x:1,", {{"X", 1.0f}, {"", 0.0f}}},
      {"x:1, y:2", {{"X", 1.0f}, {"Y", 2.0f}}},
      {"\tz :-0.5 ", {{"Z", -0.5f}}},
      {"f:100", {{"F", 100.0f}}},
      {"xy:5", {{"XY", 5.0f}}},
      {":5", {{"", 5.0f}}},
      {"x:", {{"X", 0.0f}}},
      {"x:abc", {{"X", 0.0f}}},
      {"x:+1.5e1mm", {{"X", 15.0f}}},
      {"", {{"", 0.0f}}},
      {",,", {{"", 0.0f}, {"", 0.0f}, {"", 0.0f}}},
      {"x:1,x:2,X:3", {{"X", 1.0f}, {"X", 2.0f}, {"X", 3.0f}}},
      {"e:1,i:2,j:3,k:4,r:5,p:6", {{"E", 1.f}, {"I", 2.f}, {"J", 3.f}, {"K", 4.f}, {"R", 5.f},
                                   {"P", 6.f}}},
      {"stra\xC3\x9F" "e:1", {{"STRASSE", 1.0f}}},
  };
  for (const auto& [text, words] : cases) {
    EXPECT_EQ(wordsOf(parseOffsets(text)), words) << ::testing::PrintToString(text);
  }
}

TEST(ParseOffsets, ManyKeysStayInOrder) {
  std::string text;
  // The first key goes in without a comma, as a leading one would add an empty word and shift the
  // indexes by one.
  for (int i = 0; i < 30000; ++i) text += (i ? ",y:" : "y:") + std::to_string(i);
  const Offsets offsets = parseOffsets(text);
  ASSERT_EQ(offsets.size(), 30000u);
  EXPECT_EQ(offsets[29999].letter(), "Y");
  EXPECT_EQ(offsets[29999].value(), 29999.0f);
}

}  // namespace
}  // namespace pathwrangle
