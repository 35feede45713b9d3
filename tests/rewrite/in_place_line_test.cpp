#include "rewrite/in_place_line.h"

#include <gtest/gtest.h>

#include <string>

#include "model/GCodeArray.h"
#include "platform/line_splitter.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"

namespace pathwrangle {
namespace {

struct Kept {
  std::string text;
  TransformStats stats;
};

// Runs a transformer that keeps bytes over `input`, split as the reader splits kept text.
Kept keep(std::string_view input, const char* offsets, const ScaleFactors& factors) {
  const Offsets list = offsets != nullptr ? parseOffsets(offsets) : Offsets{};
  GCodeArray record;
  LineTransformer transformer(list, factors, false, &record);
  transformer.keepBytes();
  Kept result;
  std::size_t start = 0;
  for (;;) {
    std::size_t length = 0;
    const std::size_t found = findPlainLineBreak(input, start, &length);
    if (found == std::string_view::npos) {
      transformer.transformLine(input.substr(start), "", true, &result.text);
      break;
    }
    transformer.transformLine(input.substr(start, found - start), input.substr(found, length),
                              false, &result.text);
    start = found + length;
  }
  transformer.finish(&result.text);
  result.stats = transformer.stats();
  return result;
}

Kept keep(std::string_view input, const char* offsets, float factor = 1.0f) {
  return keep(input, offsets, ScaleFactors::uniform(factor));
}

struct KeepCase {
  const char* input;
  const char* offsets;  // -t text, or nullptr
  float factor;
  const char* output;
};

void expectKept(const KeepCase* begin, const KeepCase* end) {
  for (const KeepCase* c = begin; c != end; ++c) {
    EXPECT_EQ(keep(c->input, c->offsets, c->factor).text, c->output)
        << ::testing::PrintToString(c->input) << " -t " << (c->offsets ? c->offsets : "-")
        << " factor " << c->factor;
  }
}

TEST(KeepBytes, RewritesOnlyTheNumbersThatChangeWhereTheyStand) {
  const KeepCase cases[] = {
      // Double precision from the text as written, and its decimals kept.
      {"G1 X1234.5678 Y2\n", "x:1", 1.0f, "G1 X1235.5678 Y2\n"},
      {"G1 X15. Y1 E.04551 ; wall\n", "x:10", 1.0f, "G1 X25. Y1 E.04551 ; wall\n"},
      {"G1 X20 Y5\n", "x:-10", 1.5f, "G1 X15 Y7.5\n"},
      {"G1 X1.50\n", nullptr, 2.0f, "G1 X3.\n"},
      {"G1 X1.23456\n", "x:0.1", 1.0f, "G1 X1.33456\n"},
      // Exactly, in decimal: 1.001 x 1.5 is 1.5015, which rounds up, where the doubles nearest
      // to 1.001 and to 1.5015 lie just below.
      {"G1 X1.001\n", nullptr, 1.5f, "G1 X1.502\n"},
      {"G1 X1.001\n", "x:0.0005", 1.0f, "G1 X1.002\n"},
      // Factors of more places: the exact result cut by 10^2, 10^3 and 10^4, halves away from 0.
      {"G1 X1.002 Y-1.004\n", nullptr, 1.25f, "G1 X1.253 Y-1.255\n"},
      {"G1 X1.001 Y-1.004\n", nullptr, 1.125f, "G1 X1.126 Y-1.13\n"},
      {"G1 X1.002 Y-2.00005\n", nullptr, 1.0625f, "G1 X1.065 Y-2.12505\n"},
      // At least three decimals in millimetres, four in inches.
      {"G1 X1\n", "x:0.0002", 1.0f, "G1 X1\n"},
      {"G20\nG1 X1\n", "x:0.0002", 1.0f, "G20\nG1 X1.0002\n"},
      {"G20 G1 X1\nG21\nG1 X1\n", "x:0.0002", 1.0f, "G20 G1 X1.0002\nG21\nG1 X1\n"},
      // Never -0, never an exponent; a missing leading zero stays missing.
      {"G1 X-1\n", "x:0.9999", 1.0f, "G1 X0\n"},
      {"G1 X-10 Y-5\n", "x:10,y:5", 1.0f, "G1 X0 Y0\n"},
      {"G1 X0.0000001\n", nullptr, 2.0f, "G1 X0.0000002\n"},
      {"G1 X100000000000\n", nullptr, 10.0f, "G1 X1000000000000\n"},
      {"G1 X.25\n", "x:.5", 1.0f, "G1 X.75\n"},
      // Eight digits and more, the point still kept and the zeros after it dropped.
      {"G1 X999.9999 Y-0.0001\n", "x:0.0001,y:0.0001", 1.0f, "G1 X1000. Y0.\n"},
      {"G1 X9999.9999 Y1234.5678\n", "x:0.0001", 10.0f, "G1 X100000. Y12345.678\n"},
      {"G1 X.0001 Y-.1234567\n", nullptr, 3.0f, "G1 X.0003 Y-.3703701\n"},
      {"G1 X-.25\n", "x:.25", 1.0f, "G1 X0.\n"},
      {"G1 X+5\n", "x:1", 1.0f, "G1 X+6\n"},
      // Case, spacing and comments as written; a comment's words are no words.
      {"g1  x 10\ty20 (X20) ; X30\n", "x:1", 1.0f, "g1  x 11\ty20 (X20) ; X30\n"},
      {"/G1 X1\n", "x:1", 1.0f, "/G1 X2\n"},
      // A word without a number is 0, as it reads; a flag the run does not move stays one.
      {"G1 X\n", "x:10", 1.0f, "G1 X10\n"},
      // A sign or a point alone reads as 0 and is replaced whole, not left behind the number.
      {"G1 X- Y+ Z.\n", "x:0.5,y:1,z:1", 1.0f, "G1 X.5 Y+1 Z1.\n"},
      {"M84 X Y E\n", "x:10", 2.0f, "M84 X Y E\n"},
      // Modes decide as without keeping: relative moves, homing, E and F.
      {"G91\nG1 X5 Y5\nG90\n", "x:10", 1.0f, "G91\nG1 X5 Y5\nG90\n"},
      {"G28 X0\nG92 E0\n", "x:10,e:1", 2.0f, "G28 X0\nG92 E1\n"},
      {"G1 X1 F1500\n", "f:100", 2.0f, "G1 X2 F1600\n"},
      // A RepRap checksum of a changed line is made again.
      {"N4 G1 X5*67\n", "x:1", 1.0f, "N4 G1 X6*98\n"},
      {"N4 G1 Y5*66\n", "x:1", 1.0f, "N4 G1 Y5*66\n"},
      // Every bit of a byte over 127 counts in the checksum.
      {"N1 G1 X1 (\xe9)*10\n", "x:1", 1.0f, "N1 G1 X2 (\xe9)*171\n"},
  };
  expectKept(std::begin(cases), std::end(cases));
}

TEST(KeepBytes, KeepsEveryLineItDoesNotChangeByteForByte) {
  const KeepCase cases[] = {
      // Line breaks as read, the last line's break or its absence, and no closing line.
      {"G1 X1\r\nG1 X2\rG1 X3\nG1 X4", "x:1", 1.0f, "G1 X2\r\nG1 X3\rG1 X4\nG1 X5"},
      {"G1 X0 Y0", "x:1", 1.0f, "G1 X1 Y0"},
      {"", "x:1", 1.0f, ""},
      // Comment lines, blank lines, '%', messages, extended commands, other encodings.
      {";LAYER_CHANGE\n\n  \n%\nM117 X1\nSET_VELOCITY_LIMIT ACCEL=500\n", "x:1", 2.0f,
       ";LAYER_CHANGE\n\n  \n%\nM117 X1\nSET_VELOCITY_LIMIT ACCEL=500\n"},
      {"G1 X1 ; Fr\xE4ser \xD8"
       "6\n(\xFF\xFE)\n",
       "x:1", 1.0f,
       "G1 X2 ; Fr\xE4ser \xD8"
       "6\n(\xFF\xFE)\n"},
      // Only CR and LF break lines: U+2028, U+0085 and a form feed are part of theirs.
      {"; a\xE2\x80\xA8"
       "b\xC2\x85\f\nG1 X1\n",
       "x:1", 1.0f,
       "; a\xE2\x80\xA8"
       "b\xC2\x85\f\nG1 X2\n"},
      // A byte-order mark stays in front of the first line.
      {"\xEF\xBB\xBFG1 X1\n", "x:1", 1.0f, "\xEF\xBB\xBFG1 X2\n"},
  };
  expectKept(std::begin(cases), std::end(cases));
}

TEST(KeepBytes, MovesTheWordsOfALineOfParameters) {
  const Kept moved = keep("G2 X10 Y5 I2 J0 F#100\nG1 X[#1+2] Y2\n#1=5\nG0 X#<x>\n", "x:-10,y:10",
                          ScaleFactors::uniform(1.5f));
  EXPECT_EQ(moved.text,
            "G2 X0 Y22.5 I3 J0 F#100\nG1 X[[[#1+2]-10]*1.5] Y18\n#1=5\nG0 X[[#<x>-10]*1.5]\n");
  EXPECT_EQ(moved.stats.unchangedParameterLines, 0u);
  EXPECT_EQ(moved.stats.wrappedWords, 2u);
  // A parameter in a word that decides the line's modes keeps the whole line.
  const Kept modes = keep("G#1 X10\n", "x:1");
  EXPECT_EQ(modes.text, "G#1 X10\n");
  EXPECT_EQ(modes.stats.unchangedParameterLines, 1u);
  // The literal G91 of a parameter line is entered, as the controller enters it.
  EXPECT_EQ(keep("G91 X1 F#1\nG1 X1\n", "x:1").text, "G91 X1 F#1\nG1 X1\n");
}

TEST(KeepBytes, CountsNegativeValuesAsTheRewritingDoes) {
  const std::string input = "G1 X-5 Y-1\nG91\nG1 Z-1\n";
  GCodeArray record;
  std::string rewritten;
  const TransformStats plain = transformLines(input, Offsets{}, 2.0f, false, &record, &rewritten);
  EXPECT_EQ(keep(input, nullptr, 2.0f).stats.negativeDirectionalValues,
            plain.negativeDirectionalValues);
  EXPECT_EQ(plain.negativeDirectionalValues, 3u);
}

TEST(PrinterAreas, MoveWithThePrintInEveryMode) {
  const std::string input =
      "M555 X90 Y90 W20 H20\n"
      "EXCLUDE_OBJECT_DEFINE NAME='cube_id_0' CENTER=100,100.5 "
      "POLYGON=[[90,90],[110,90],[110,110.25]]\n";
  EXPECT_EQ(keep(input, "x:10,y:5", 1.0f).text,
            "M555 X100 Y95 W20 H20\n"
            "EXCLUDE_OBJECT_DEFINE NAME='cube_id_0' CENTER=110,105.5 "
            "POLYGON=[[100,95],[120,95],[120,115.25]]\n");
  // W and H by the factor's magnitude, the positions by the factor itself.
  EXPECT_EQ(keep(input, nullptr, -0.5f).text,
            "M555 X-45 Y-45 W10 H10\n"
            "EXCLUDE_OBJECT_DEFINE NAME='cube_id_0' CENTER=-50,-50.25 "
            "POLYGON=[[-45,-45],[-55,-45],[-55,-55.125]]\n");
  GCodeArray record;
  std::string rewritten;
  const TransformStats stats =
      transformLines(input, parseOffsets("x:10,y:5"), 1.0f, false, &record, &rewritten);
  EXPECT_EQ(rewritten,
            "M555 X100 Y95 W20 H20 \n"
            "EXCLUDE_OBJECT_DEFINE NAME='cube_id_0' CENTER=110,105.5 "
            "POLYGON=[[100,95],[120,95],[120,115.25]]\n"
            "G1 X0 Y0");
  EXPECT_EQ(stats.unchangedParameterLines, 0u);
  // Other extended commands with '=' and brackets stay as they are.
  EXPECT_EQ(keep("EXCLUDE_OBJECT_START NAME=a\nSET_X CENTER=1,2\n", "x:1").text,
            "EXCLUDE_OBJECT_START NAME=a\nSET_X CENTER=1,2\n");
}

TEST(RewrittenNumber, RoundsToTheDecimalsWrittenButAtLeastTheFewest) {
  struct Case {
    const char* written;
    double value;
    int fewest;
    const char* text;
  };
  const Case cases[] = {
      {"15.", 25.0, 3, "25."},
      {"15", 25.5, 3, "25.5"},
      {"1.23456", 1.234564, 3, "1.23456"},
      {"1", 1.00049, 3, "1"},
      {"1", 1.00051, 3, "1.001"},
      {"1", 1.00051, 4, "1.0005"},
      {".5", 0.25, 3, ".25"},
      {".5", 0.0, 3, "0."},
      {"-1", -0.0001, 3, "0"},
      {"1", 1e-9, 3, "0"},
      {"1", 123456789012.0, 3, "123456789012"},
      // An exact half rounds away from zero.
      {"1.125", 0.5625, 3, "0.563"},
      {"-1.125", -0.5625, 3, "-0.563"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendRewrittenNumber(c.value, readWrittenNumber(c.written, 0), c.fewest, &out);
    EXPECT_EQ(out, c.text) << c.written << " -> " << c.value;
  }
}

TEST(WrittenNumber, ReadsTheSameWhateverFollowsIt) {
  // Numbers with eight bytes of the line after their digits are read eight bytes at a time;
  // alone, byte by byte. Both must agree, at every length of the whole part and the fraction.
  const char* const numbers[] = {
      "0",
      "7",
      "-7",
      "+12.",
      "1234567",
      "12345678",
      "123456789",
      "1.5",
      ".25",
      "-.5",
      "121.981",
      "-3.1415926",
      "0.80327",
      "1234567.89",
      "12.3456789",
      "1234567.1234567",
      "12345678.1234567",
      "1.12345678",
      "999999999999999",
      "9999999999999999",
      ".",
      "-",
      "+.",
      "5.",
      "00012.500",
  };
  const char* const tails[] = {" Y154.241 E0.80327", "X", ";        ", " .5 and more text"};
  for (const char* number : numbers) {
    const WrittenNumber alone = readWrittenNumber(number, 0);
    for (const char* tail : tails) {
      const std::string line = std::string(number) + tail;
      const WrittenNumber read = readWrittenNumber(line, 0);
      const std::string what = ::testing::PrintToString(line);
      EXPECT_EQ(read.start, alone.start) << what;
      EXPECT_EQ(read.end, alone.end) << what;
      EXPECT_EQ(read.decimals, alone.decimals) << what;
      EXPECT_EQ(read.point, alone.point) << what;
      EXPECT_EQ(read.leadingDigit, alone.leadingDigit) << what;
      EXPECT_EQ(read.plus, alone.plus) << what;
      EXPECT_EQ(read.negative, alone.negative) << what;
      EXPECT_EQ(read.exactDigits, alone.exactDigits) << what;
      EXPECT_EQ(read.readable, alone.readable) << what;
      EXPECT_EQ(valueOf(read), valueOf(alone)) << what;
    }
  }
  const WrittenNumber x = readWrittenNumber("G1 X121.981 Y154.241 E0.80327", 4);
  EXPECT_EQ(x.start, 4u);
  EXPECT_EQ(x.end, 11u);
  EXPECT_EQ(x.decimals, 3);
  EXPECT_TRUE(x.exactDigits);
  EXPECT_EQ(x.digits, 121981u);
}

}  // namespace
}  // namespace pathwrangle
