/*
 * Checks the text report of a program's X and Y extents. report() catches the text
 * dumpGCodeInformation writes and reportOf() builds the six expected lines from number strings, so
 * the comparison covers wording, order and decimals as well as values. The min and max lookups on
 * one parsed line are tested separately, because their infinities for an absent letter are what
 * the report prints for an axis without words.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/GCodeArray.h"
#include "report/bounds_report.h"

namespace pathwrangle {
namespace {

std::string report(const std::string& text) {
  std::string out;
  dumpGCodeInformation(text, &out);
  return out;
}

std::string reportOf(const char* minX, const char* maxX, const char* minY, const char* maxY,
                     const char* width, const char* height) {
  return std::string("Min X-offset value: ") + minX + "\nMax X-offset value: " + maxX +
         "\nMin Y-offset value: " + minY + "\nMax Y-offset value: " + maxY +
         "\nMax width: " + width + "mm\nMax height: " + height + "mm\n";
}

TEST(MinMaxValueFor, LooksAtEveryWordOfTheLetter) {
  GCodeArray line;
  line.parse("X5 Y1 X-2 X7");
  // The letter's case matters: this lower-case word leaves the maximum for "X" at 7, not 9.
  line.addCodeFor("x", 9.0f);
  EXPECT_EQ(minValueFor(line, "X"), -2.0f);
  EXPECT_EQ(maxValueFor(line, "X"), 7.0f);
  EXPECT_EQ(minValueFor(line, "Z"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(maxValueFor(line, "Z"), -std::numeric_limits<float>::infinity());
  // A NaN word must neither replace the real value nor spread into the result, so both ends stay
  // at 1.
  line.addCodeFor("Y", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(minValueFor(line, "Y"), 1.0f);
  EXPECT_EQ(maxValueFor(line, "Y"), 1.0f);
}

TEST(BoundsReport, MeasuresTheDrawing) {
  // With no words, min is inf and max is -inf, and the size max - min is then -inf.
  const std::string noX = reportOf("inf", "-inf", "inf", "-inf", "-inf", "-inf");
  // In the first case the final G1 X0 Y0 is ignored: min Y stays 5 and the height is 20 - 5 = 15.
  // A space after that line's Y0, as in a later case, makes it count, and both minimums drop to 0.
  const std::pair<std::string, std::string> cases[] = {
      {"G1 X10 Y5\nG1 X-3 Y20\nG1 X0 Y0\n",
       reportOf("-3.000000", "10.000000", "5.000000", "20.000000", "13.000000", "15.000000")},
      // The first word counts like any other, and so does a last line without a break.
      {"X5 Y5\nG1 X8 Y9", reportOf("5.000000", "8.000000", "5.000000", "9.000000", "3.000000",
                                   "4.000000")},
      {"G1 X5", reportOf("5.000000", "5.000000", "inf", "-inf", "0.000000", "-inf")},
      {"G1 X50 Y50\n", reportOf("50.000000", "50.000000", "50.000000", "50.000000", "0.000000",
                                "0.000000")},
      // Only the tool's own closing line, as the last line with words, is left out.
      {"G1 X1 Y1\nG1 X0 Y0\n%\n; end\n", reportOf("1.000000", "1.000000", "1.000000",
                                                  "1.000000", "0.000000", "0.000000")},
      {"G1 X1 Y1\nG1 X0 Y0\nG1 X2 Y2", reportOf("0.000000", "2.000000", "0.000000",
                                                "2.000000", "2.000000", "2.000000")},
      {"G1 X1 Y1\nG1 X0 Y0 \n", reportOf("0.000000", "1.000000", "0.000000", "1.000000",
                                         "1.000000", "1.000000")},
      {"", noX},
      {"; only\n(comments)\n\n  \t\n", noX},
      {"G1 X0 Y0", noX},
      // Comments, '%' lines and code kept verbatim add nothing; E words are not X or Y.
      {"G1 X5 ; to x 7\n(X9)\n%X11\nM117 X12\nG1 X[13]\n#1=X14\nG1 E20 X6\n(a) G1 Y3\n",
       reportOf("5.000000", "6.000000", "3.000000", "3.000000", "1.000000", "0.000000")},
      {"G1 X1 Y2\r\nG1 X3 Y4\r\n", reportOf("1.000000", "3.000000", "2.000000", "4.000000",
                                            "2.000000", "2.000000")},
      {"/G1 X-4 Y-1\n", reportOf("-4.000000", "-4.000000", "-1.000000", "-1.000000",
                                 "0.000000", "0.000000")},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(report(text), expected) << ::testing::PrintToString(text);
  }
}

TEST(BoundsReport, MeasuresLinesWithManyWords) {
  std::string line = "G1";
  for (int i = 0; i < 10000; ++i) line += " X" + std::to_string(i - 5000) + " Y" + std::to_string(i);
  // X runs from -5000 to 4999 and Y from 0 to 9999, so both sizes are 9999. A float holds these
  // integers exactly, hence the zero decimals.
  EXPECT_EQ(report(line + "\nG1 X0 Y0"),
            reportOf("-5000.000000", "4999.000000", "0.000000", "9999.000000", "9999.000000",
                     "9999.000000"));
}

}  // namespace
}  // namespace pathwrangle
