/*
 * Checks single G-code words and lines of words: how values are printed, which letters may be
 * moved or scaled, and how text is split into words and changed in place. Text goes in through the
 * parsers and mostly comes back out through stringValue(), so many expectations compare whole
 * rendered lines. The single-pass parser is held to the general one word by word. Two tests
 * capture standard output, because the scaling warning and dump() print there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "model/GCode.h"
#include "model/GCodeArray.h"

namespace pathwrangle {
namespace {

struct WordCase {
  const char* letter;
  float value;
  const char* text;
};

TEST(GCodeText, RendersWholeValuesBareAndOthersWithFourDecimals) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A value prints bare only if it is whole and fits a signed 32-bit integer. So 2147483520, the
  // largest float below 2^31, is bare, while 3e9 gets decimals, except after M. The test is on the
  // value and not on the rounded text: 0.00001 is not whole and prints as 0.0000. The sign of a
  // negative zero is kept.
  const WordCase cases[] = {
      {"X", 10.0f, "X10"},
      {"X", 10.5f, "X10.5000"},
      {"Y", -0.25f, "Y-0.2500"},
      {"X", 0.00001f, "X0.0000"},
      {"X", -0.0f, "X-0"},
      {"G", 1.0f, "G1"},
      {"X", 2.00001f, "X2.0000"},
      {"X", 2.00005f, "X2.0001"},
      {"X", 3e9f, "X3000000000.0000"},
      {"X", 2147483520.0f, "X2147483520"},
      {"X", -2147483648.0f, "X-2147483648"},
      {"X", 16777216.0f, "X16777216"},
      {"X", inf, "Xinf"},
      {"X", -inf, "X-inf"},
      {"X", nan, "Xnan"},
      {"X", -nan, "X-nan"},
      {"F", 1500.0f, "F1500"},
      // G and M subcodes keep exactly their own digits.
      {"M", 862.1f, "M862.1"},
      {"G", 38.2f, "G38.2"},
      {"G", 92.1f, "G92.1"},
      {"M", 3e9f, "M3000000000"},
      {"XY", 5.0f, "XY5"},
      {"", 0.0f, "0"},
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(GCode(c.letter, c.value).stringValue(), c.text) << c.letter << " " << c.value;
  }
}

TEST(GCodeText, FourDecimalsMatchCFormattingOfTheWidenedValue) {
  // A spread of bit patterns, whole and fractional, small and large.
  std::uint32_t bits = 0x3f800000u;
  for (int i = 0; i < 200000; ++i) {
    // Unsigned arithmetic wraps at 2^32, so the sequence of bit patterns is the same on every run.
    bits = bits * 1664525u + 1013904223u;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // The table above covers NaN with both signs.
    if (std::isnan(value)) continue;
    // The largest float has 39 digits before the point, so with the letter, sign, point and four
    // decimals the text stays well within the buffer.
    char expected[128];
    const double widened = static_cast<double>(value);
    // The range is tested first because converting a float outside it to int32_t is undefined. The
    // upper bound is exclusive, as 2^31 itself does not fit.
    const bool whole = value >= -2147483648.0f && value < 2147483648.0f &&
                       value - static_cast<float>(static_cast<std::int32_t>(value)) == 0.0f;
    // "%0.f" has an empty precision, which means zero decimals.
    std::snprintf(expected, sizeof expected, whole ? "X%0.f" : "X%0.4f", widened);
    ASSERT_EQ(GCode("X", value).stringValue(), expected) << "bits " << std::hex << bits;
  }
}

TEST(GCodeClasses, LettersCompareExactlyAndCaseSensitively) {
  struct ClassCase {
    const char* letter;
    bool directional, scaleable, translatable;
  };
  // The classes nest in this table: X, Y and Z have all three properties, I, J, K and R lose the
  // first, and P, F and E can only be translated. Lower case, doubled and padded letters belong to
  // none.
  const ClassCase cases[] = {
      {"X", true, true, true},    {"Y", true, true, true},    {"Z", true, true, true},
      {"I", false, true, true},   {"J", false, true, true},   {"K", false, true, true},
      {"R", false, true, true},   {"P", false, false, true},  {"F", false, false, true},
      {"E", false, false, true},  {"G", false, false, false}, {"M", false, false, false},
      {"S", false, false, false}, {"x", false, false, false}, {"XY", false, false, false},
      {"", false, false, false},  {" X", false, false, false},
  };
  for (const ClassCase& c : cases) {
    const GCode word(c.letter, 1.0f);
    EXPECT_EQ(word.isDirectional(), c.directional) << c.letter;
    EXPECT_EQ(word.isScaleable(), c.scaleable) << c.letter;
    EXPECT_EQ(word.isTranslatable(), c.translatable) << c.letter;
  }
}

std::string parsedAndRendered(const std::string& text) {
  GCodeArray line;
  line.parse(text);
  return line.stringValue();
}

TEST(GCodeArrayParse, SplitsAtEveryLetterAndRendersEachWordAgain) {
  // A word without a number gets 0, so GX1 gives G0 and X1. E starts a word of its own and is no
  // exponent, and commas and brackets start words too. In the last row the two bytes are one
  // letter whose upper case is SS, hence two words; the literal is split so that the 1 is not read
  // as part of the hex escape.
  const std::pair<const char*, const char*> cases[] = {
      {"G1 X10 Y-5.5", "G1 X10 Y-5.5000 \n"},
      {"g1x1", "G1 X1 \n"},
      {"N10 G1 X5", "N10 G1 X5 \n"},
      {"GX1", "G0 X1 \n"},
      {"G1 X10 E5", "G1 X10 E5 \n"},
      {"X1E3", "X1 E3 \n"},
      {"G1 X1 U2 V3 W4", "G1 X1 U2 V3 W4 \n"},
      {"X1,5", "X1 ,5 \n"},
      {"G1 X-10,Y5", "G1 X-10 ,0 Y5 \n"},
      {"G1 X[5]", "G1 X0 [5 ]0 \n"},
      {"G1 Z+1", "G1 Z1 \n"},
      {"G1 X 10", "G1 X10 \n"},
      {"G01 X10.0", "G1 X10 \n"},
      {"Y0. F5.", "Y0 F5 \n"},
      {"X.5", "X0.5000 \n"},
      {"E5", "E5 \n"},
      {"G", "G0 \n"},
      {"%", "%0 \n"},
      {" G1", " 0 G1 \n"},
      {"M862.1 P\"X\"", "M862.1 P0 X0 \n"},
      // A '(' ends the words: what follows is a comment.
      {"G1 X5 (NOTE Y7", "G1 X5 \n"},
      // The first character is a letter whatever it is, a non-ASCII one included.
      {"é1 X2", "É1 X2 \n"},
      {"\xC3\x9F" "1", "S0 S1 \n"},
  };
  for (const auto& [text, rendered] : cases) {
    EXPECT_EQ(parsedAndRendered(text), rendered) << text;
  }
}

// The one-pass parser of plain lines must give exactly the words of the general one, and turn
// away every line the general rules treat otherwise.
TEST(GCodeArrayParse, PlainLinesParseAsTheGeneralParserDoes) {
  const char* const plain[] = {
      "G1 X10 Y-5.5",  "g1x1",           "N10 G1 X5",      "X1E3",        "G1 Z+1",
      "G1 X 10",       "Y0. F5.",        "X.5",            "G",           "X1.2.3 Y-",
      "X- 5",          "X--5",           "G1\tX1\t\tY2", "X1 ",          "M117",
      "X0.000000001",  "X16777217",      "Y123456789012345678901234567890",
  };
  for (const char* text : plain) {
    GCodeArray general;
    general.parseUpperCase(text);
    GCodeArray fast;
    // Unlike parse(), parsePlainWords() replaces what the line held. If this word survived, the
    // counts below would differ.
    fast.addCodeFor("Q", 9.0f);  // a word left from an earlier line
    ASSERT_TRUE(fast.parsePlainWords(text, 100)) << text;
    // The loop reads both lines by index, so unequal counts must end the test here.
    ASSERT_EQ(fast.count(), general.count()) << text;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(general.count()); ++i) {
      EXPECT_EQ(fast.letterAt(i), general.letterAt(i)) << text;
      const float a = fast.ValueAt(i);
      const float b = general.ValueAt(i);
      // Comparing bytes tells -0 from 0, which == would not.
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << text << " word " << i;
    }
  }
  // A letter directly followed by another is turned away, though a bare letter at the end of a
  // line is accepted above. A tab counts as a blank, but other control characters do not.
  const char* const otherwise[] = {
      "",         " G1",      "GX1",       "G1 XY",  "G1 X1 (C)", "G1 X1 ;C",  "G1 X[1]",
      "G1 X#1",   "M117 \"a\"", "X1,5",    "%",      "/G1",       "1 X2",      "G1 X1*5",
      "X\xC3\xA9", "G1 X1\x01",
  };
  for (const char* text : otherwise) {
    GCodeArray fast;
    EXPECT_FALSE(fast.parsePlainWords(text, 100)) << text;
  }
  GCodeArray fast;
  // The second argument is the most words allowed, and a line with exactly that many still passes.
  EXPECT_TRUE(fast.parsePlainWords("X1 Y2 Z3", 3));
  EXPECT_FALSE(fast.parsePlainWords("X1 Y2 Z3", 2));
}

TEST(GCodeArrayParse, AppendsToTheWordsAlreadyThere) {
  GCodeArray line;
  line.parse("G1 X1");
  line.parse("Y2");
  EXPECT_EQ(line.count(), 3u);
  EXPECT_EQ(line.stringValue(), "G1 X1 Y2 \n");
  line.clear();
  EXPECT_EQ(line.count(), 0u);
  EXPECT_EQ(line.stringValue(), "\n");
}

TEST(GCodeArrayAccess, HandsOutTheStoredWordsThemselves) {
  GCodeArray line;
  // addCodeFor() keeps the letter as given, while parse() turns it into upper case.
  line.addCodeFor("x", 1.5f);
  line.addCodeFor("Y", 2.0f);
  EXPECT_EQ(line.letterAt(0), "x");
  EXPECT_EQ(line.ValueAt(1), 2.0f);
  line.pairAt(1).setValue(7.0f);
  EXPECT_EQ(line.ValueAt(1), 7.0f);
  EXPECT_EQ(line.indexOf(line.pairAt(1)), 1);
  const GCode copy = line.pairAt(1);
  // indexOf() goes by identity: a copy with the same letter and value is not found.
  EXPECT_EQ(line.indexOf(copy), GCodeArray::kNotFound);
  // A cleared line keeps its storage for the next, but holds none of its words any more.
  const GCode& held = line.pairAt(1);
  line.clear();
  EXPECT_EQ(line.indexOf(held), GCodeArray::kNotFound);
}

TEST(GCodeArrayTranslate, MovesEveryWordOfTheLetterOnly) {
  GCodeArray line;
  line.parse("G1 X10 Y20 Y30");
  line.translateParameter("Y", 10.0f);
  EXPECT_EQ(line.stringValue(), "G1 X10 Y30 Y40 \n");
  // Letters match by case, so "y" moves nothing.
  line.translateParameter("y", 10.0f);
  EXPECT_EQ(line.stringValue(), "G1 X10 Y30 Y40 \n");
}

TEST(GCodeArrayScale, WarnsOncePerNegativeDirectionalValue) {
  GCodeArray line;
  line.parse("G2 X-5 Y-0 I-5 Z0");
  ::testing::internal::CaptureStdout();
  line.scaleValueFor("X", 2.0f);
  line.scaleValueFor("Y", 2.0f);
  line.scaleValueFor("I", 2.0f);
  line.scaleValueFor("Z", 2.0f);
  line.scaleValueFor("Q", 2.0f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Warning: negative directional value found. Scaling it anyway.\n");
  EXPECT_EQ(line.stringValue(), "G2 X-10 Y-0 I-10 Z0 \n");
}

// The sign of R selects the shorter or the longer arc, so a negative factor scales only its size:
// 10 becomes 5. K is an offset along an axis and does flip, from 4 to -2.
TEST(GCodeArrayScale, RadiusKeepsItsSign) {
  GCodeArray line;
  line.parse("G2 X20 Y0 R10 K4");
  line.scaleValueFor("X", -0.5f);
  line.scaleValueFor("Y", -0.5f);
  line.scaleValueFor("R", -0.5f);
  line.scaleValueFor("K", -0.5f);
  EXPECT_EQ(line.stringValue(), "G2 X-10 Y-0 R5 K-2 \n");
}

TEST(GCodeArrayDump, PrintsLetterAndSixDecimals) {
  GCodeArray line;
  line.parse("G1 X-2.5");
  ::testing::internal::CaptureStdout();
  line.dump();
  // dump() gives six decimals even to whole values, where stringValue() would print G1.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "G 1.000000\nX -2.500000\n");
}

}  // namespace
}  // namespace pathwrangle
