#include "rewrite/line_transform.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/GCodeArray.h"
#include "platform/line_splitter.h"
#include "rewrite/offsets.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {
namespace {

struct Transformed {
  std::string text;
  TransformStats stats;
};

Transformed transform(const std::string& input, const char* offsets, float factor,
                      bool keepComments = false) {
  const Offsets list = offsets != nullptr ? parseOffsets(offsets) : Offsets{};
  GCodeArray record;
  Transformed result;
  result.stats = transformLines(input, list, factor, keepComments, &record, &result.text);
  return result;
}

struct LineCase {
  const char* input;
  const char* offsets;  // -t text, or nullptr for none
  float factor;
  const char* output;  // before the closing line
};

void expectLines(const LineCase* begin, const LineCase* end, bool keepComments) {
  for (const LineCase* c = begin; c != end; ++c) {
    EXPECT_EQ(transform(c->input, c->offsets, c->factor, keepComments).text,
              std::string(c->output) + "G1 X0 Y0")
        << ::testing::PrintToString(c->input) << " -t " << (c->offsets ? c->offsets : "-")
        << " factor " << c->factor;
  }
}

TEST(TransformLines, RewritesWords) {
  const LineCase cases[] = {
      {"G1 X10\n", nullptr, 2.0f, "G1 X20 \n"},
      {"G1 X20 Y5\n", "x:-10", 1.5f, "G1 X15 Y7.5000 \n"},
      {"g1 x10\n", nullptr, 0.5f, "G1 X5 \n"},
      {"G01 X10.0\n", "x:0", 1.0f, "G1 X10 \n"},
      {"G2 X10 Y10 I-5 J0\n", nullptr, 1.5f, "G2 X15 Y15 I-7.5000 J0 \n"},
      {"G1 X5 F1500\n", "f:100", 1.0f, "G1 X5 F1600 \n"},
      {"G1 X5 F1500\n", nullptr, 2.0f, "G1 X10 F1500 \n"},
      {"N10 G1 S200 T1 X1\n", "x:1", 3.0f, "N10 G1 S200 T1 X6 \n"},
      // Every letter starts a word, so E, U, V and W survive.
      {"G1 X5 E2\n", "e:1", 1.0f, "G1 X5 E3 \n"},
      {"G92 E0\n", nullptr, 2.0f, "G92 E0 \n"},
      {"G1 X1 U2 V3 W4\n", nullptr, 2.0f, "G1 X2 U2 V3 W4 \n"},
      // Each word is moved and scaled once, offsets of one letter in list order.
      {"X1 X2\n", "x:10", 2.0f, "X22 X24 \n"},
      {"G1 X0 X10\n", "x:1,x:2", 1.0f, "G1 X3 X13 \n"},
      // Words of letters that are not moved keep their value exactly, -0 included.
      {"G1 X-0 Y1 E-0\n", "y:1", 2.0f, "G1 X-0 Y4 E-0 \n"},
      {"G1 X-0 E-0\n", "e:1", 1.0f, "G1 X-0 E1 \n"},
      // Arc words scale with the drawing; the radius keeps its sign.
      {"G2 X20 Y0 R10\n", nullptr, 2.0f, "G2 X40 Y0 R20 \n"},
      {"G2 X20 Y0 R10\n", nullptr, -0.5f, "G2 X-10 Y-0 R5 \n"},
      {"G3 X1 Y1 K2 R-3\n", "k:1,r:1", 2.0f, "G3 X2 Y2 K6 R-4 \n"},
      // Subcodes of G and M commands stay as written.
      {"M862.1 P0\n", nullptr, 2.0f, "M862.1 P0 \n"},
      {"G38.2 Z-5\n", nullptr, 2.0f, "G38.2 Z-10 \n"},
      {"G1 X-10,Y5\n", nullptr, 1.5f, "G1 X-15 ,0 Y7.5000 \n"},
      {" \t G1 X10\n", nullptr, 2.0f, "G1 X20 \n"},
      // Block delete stays in front of the words.
      {"/ G1 X5\n", "x:1", 1.0f, "/G1 X6 \n"},
      {"/G1 X5 ; skip\n", nullptr, 2.0f, "/G1 X10 \n"},
  };
  expectLines(std::begin(cases), std::end(cases), false);
}

TEST(TransformLines, RemovesComments) {
  const LineCase cases[] = {
      {"G28 ;Home\n", nullptr, 2.0f, "G28 \n"},
      {"G1 X10 (move) Y5\n", nullptr, 2.0f, "G1 X20 Y10 \n"},
      {"G1 X10 (a) Y5 (b)\n", nullptr, 2.0f, "G1 X20 Y10 \n"},
      {"G1 X5 (NOTE\n", nullptr, 2.0f, "G1 X10 \n"},
      {"G1 X5 (a;b) Y1\n", nullptr, 2.0f, "G1 X10 Y2 \n"},
      {"G1 X5 ; to x 7 (y)\n", nullptr, 2.0f, "G1 X10 \n"},
      {"(a) G1 X5\n", nullptr, 2.0f, "G1 X10 \n"},
      {"; header\n(title)\n\n ; note\n\t\n  (x)\nG1 X1\n", nullptr, 2.0f, "G1 X2 \n"},
  };
  expectLines(std::begin(cases), std::end(cases), false);
}

TEST(TransformLines, KeepsCommentLinesUnchangedWithComments) {
  const LineCase cases[] = {
      {"; header\n(title)\n\nG1 X1 ; inline\n", nullptr, 2.0f, "; header\n(title)\n\nG1 X2 \n"},
      {" ; note\n\t\n  (x)\n", nullptr, 2.0f, " ; note\n\t\n  (x)\n"},
      // CR LF is one line break: the file gains no empty lines.
      {"G1 X1\r\n\r\n; c\r\nG1 X2\r\n", nullptr, 2.0f, "G1 X2 \n\n; c\nG1 X4 \n"},
      {"(a) G1 X5\n", nullptr, 2.0f, "G1 X10 \n"},
  };
  expectLines(std::begin(cases), std::end(cases), true);
}

TEST(TransformLines, PassesLinesItMustNotRewrite) {
  const LineCase cases[] = {
      {"%\n", nullptr, 2.0f, "%\n"},
      {"  % (start)\n", nullptr, 2.0f, "  % (start)\n"},
      {"M862.3 P \"MK3S\" ; printer\n", nullptr, 2.0f, "M862.3 P \"MK3S\" ; printer\n"},
      {"SET_PRESSURE_ADVANCE ADVANCE=0.04\n", "x:1", 2.0f, "SET_PRESSURE_ADVANCE ADVANCE=0.04\n"},
      {"PRINT_START BED=60\n", nullptr, 2.0f, "PRINT_START BED=60\n"},
      {"o101 endwhile\n", nullptr, 2.0f, "o101 endwhile\n"},
      {"M117 Printing...\n", nullptr, 2.0f, "M117 Printing...\n"},
      {"M117 50%\n", nullptr, 2.0f, "M117 50%\n"},
      {"M118 X1\n", "x:1", 2.0f, "M118 X1\n"},
      {"#100=2.5\n", nullptr, 2.0f, "#100=2.5\n"},
      // Parameters and expressions are moved by the controller.
      {"G1 Z#100\n", nullptr, 2.0f, "G1 Z[#100*2]\n"},
      {"G0 X[#1+2]\n", nullptr, 2.0f, "G0 X[[#1+2]*2]\n"},
      {"G1 X\xC3\x9F\n", nullptr, 2.0f, "G1 X\xC3\x9F\n"},
      // A closing ')' without '(' and a lone ']' are plain characters of the line.
      {"G1 X1 )\n", nullptr, 2.0f, "G1 X2 \n"},
  };
  expectLines(std::begin(cases), std::end(cases), false);
}

TEST(TransformLines, CountsUnchangedParameterLines) {
  // Assignments and o-word lines hold no positions, and wrapped words are moved: only the line
  // of text that is not words, the brace expression and the parametric G are left unmoved.
  const Transformed result = transform(
      "#1=2\no100 if [#1 GT 1]\nG1 X[#1]\nM117 hi\nG1 X\"#\"\nG1 X{global.x}\nG#1 X1\n"
      "G1 X-1 Y-2 Z-3 I-4\n",
      nullptr, 2.0f);
  EXPECT_EQ(result.stats.unchangedParameterLines, 3u);
  EXPECT_EQ(result.stats.firstUnchangedParameterLine, 5u);
  EXPECT_EQ(result.stats.wrappedWords, 1u);
  EXPECT_EQ(result.stats.negativeDirectionalValues, 3u);
}

TEST(TransformLines, WarnsAboutNegativeValuesOnlyWhenScaling) {
  EXPECT_EQ(transform("G1 X-5\n", "x:-1", 1.0f).stats.negativeDirectionalValues, 0u);
  // The test looks at the translated value, before the multiplication.
  EXPECT_EQ(transform("G1 X-5\n", "x:10", 2.0f).stats.negativeDirectionalValues, 0u);
  EXPECT_EQ(transform("G1 X5\n", "x:-10", 2.0f).stats.negativeDirectionalValues, 1u);
}

TEST(TransformLines, KeepsTheLastLineAndReplacesAnEarlierClosingLine) {
  const LineCase cases[] = {
      {"G1 X10", nullptr, 2.0f, "G1 X20 \n"},
      {"G1 X10\nG1 X20", nullptr, 2.0f, "G1 X20 \nG1 X40 \n"},
      {"G1 X5 Y5 \nG1 X0 Y0", "x:1,y:-2", 1.0f, "G1 X6 Y3 \n"},
      {"G1 X0 Y0\nG1 X1", "x:1", 1.0f, "G1 X1 Y0 \nG1 X2 \n"},
      {"G1 X0 Y0 ", "x:1", 1.0f, "G1 X1 Y0 \n"},
      {"", nullptr, 2.0f, ""},
      {"\n", nullptr, 2.0f, ""},
  };
  expectLines(std::begin(cases), std::end(cases), false);
  EXPECT_EQ(transform("G1 X1\n", nullptr, 2.0f, true).text, "G1 X2 \nG1 X0 Y0");
  EXPECT_EQ(transform("; end", nullptr, 2.0f, true).text, "; end\nG1 X0 Y0");
}

TEST(TransformLines, LinesWithManyWordsAreTransformedWhole) {
  // More words than the line record holds at a time, in lower case, with an open comment.
  std::string line = "/ g1";
  std::string expected = "/G1 ";
  for (int i = 0; i < 10000; ++i) {
    line += " x" + std::to_string(i) + ",1";
    expected += "X" + std::to_string(2 * i + 2) + " ,1 ";
  }
  line += " (the rest X1";
  EXPECT_EQ(transform(line + "\nG1 X1\n", "x:1", 2.0f).text, expected + "\nG1 X4 \nG1 X0 Y0");

  std::string flushed;
  std::size_t flushes = 0;
  GCodeArray record;
  LineTransformer transformer(parseOffsets("x:1"), 2.0f, false, &record);
  transformer.setFlush(4096, [&](std::string_view text) {
    ++flushes;
    flushed += text;
  });
  std::string rest;
  transformer.transformLine(line, false, &rest);
  EXPECT_GT(flushes, 1u);
  EXPECT_EQ(flushed + rest, expected + "\n");

  // A long line kept as it is goes out whole too.
  const std::string message = "M117 " + std::string(10000, 'A');
  flushed.clear();
  rest = "G1 \n";
  transformer.transformLine(message, false, &rest);
  EXPECT_EQ(flushed + rest, "G1 \n" + message + "\n");
}

TEST(TransformLines, RewritingItsOwnOutputIsStable) {
  const std::string once = transform("G1 X1 Y2\nG2 X3 Y4 I1 J1\n", "x:1", 1.0f).text;
  EXPECT_EQ(transform(once, "x:0", 1.0f).text, once);
}

}  // namespace
}  // namespace pathwrangle

namespace pathwrangle {
namespace {

// Keeps what the transformer shows of each line.
class KeptLines : public LineWatch {
 public:
  void line(const LineRole& role, const LineFacts&, const WordValues& values) override {
    lines.push_back({role, values});
  }
  std::vector<std::pair<LineRole, WordValues>> lines;
};

// The values a watcher is shown, edited by WordEdits with the same offsets and factors, are
// the values the rewritten lines hold: on lines of every role, in G91, G90.1, canned cycles,
// G53, G92 and with a letter twice.
TEST(TransformLines, WatchedValuesEditedAsTheWordsAre) {
  const std::string input =
      "G0 X1 Y2 Z3\nG1 X4 Y5 E1 F300\nG91\nG1 X1 Y-1\nG90\nG90.1\nG2 X10 Y0 I5 J0\nG91.1\n"
      "G3 X0 Y0 R5\nG81 X1 Y1 Z-2 R1\nG80\nG53 G0 X0 Y0\nG92 X0 E0\nG28 X0\nG1 X2 X3\nM92 X80\n";
  const Offsets offsets = parseOffsets("x:10,y:-3,z:1,e:0.5");
  const ScaleFactors factors = ScaleFactors::uniform(1.5f);
  GCodeArray record;
  LineTransformer transformer(offsets, factors, false, &record);
  KeptLines kept;
  transformer.setWatch(&kept);
  std::string output;
  LineSplitter lines(input);
  std::string_view piece;
  while (lines.next(&piece)) transformer.transformLine(piece, lines.atFinalPiece(), &output);

  WordEdits edits(offsets, factors);
  LineSplitter rewritten(output);
  std::size_t i = 0;
  while (rewritten.next(&piece) && !piece.empty()) {
    ASSERT_LT(i, kept.lines.size());
    auto [role, values] = kept.lines[i++];
    edits.apply(role, &values);
    GCodeArray words;
    words.parse(piece);
    WordValues written;
    written.add(words);
    ASSERT_EQ(values.letters(), written.letters()) << piece;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (written.has(letter)) {
        EXPECT_NEAR(values.get(letter), written.get(letter), 1e-4) << piece << " " << letter;
      }
    }
  }
  EXPECT_EQ(i, kept.lines.size());
}

}  // namespace
}  // namespace pathwrangle
