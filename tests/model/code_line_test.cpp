#include "model/code_line.h"

#include <gtest/gtest.h>

#include <string>

#include "model/GCodeArray.h"

namespace pathwrangle {
namespace {

LineKind kindOf(const std::string& piece) {
  CodeLineReader reader;
  GCodeArray record;
  return reader.read(piece, &record).kind;
}

// Each line trips exactly one of the rules that keep code as it is, and its neighbour
// without that one thing is rewritten, so a rule that goes missing shows here.
TEST(CodeLineReader, EachRuleForKeepingCodeUnchanged) {
  const struct {
    const char* rule;
    const char* kept;
    const char* rewritten;
  } cases[] = {
      {"double quote", "M862.3 P \"3.2\"", "M862.3 P 3.2"},
      {"two letters in a row", "G1 X1 AB2", "G1 X1 A1 B2"},
      {"parameter", "G1 X#1", "G1 X1"},
      {"expression", "G1 X[1]", "G1 X1"},
      {"message M117", "M117 5", "M116 5"},
      {"message M118", "M118 5", "M119 5"},
      {"letters made by upper-casing", "G1 X1 \xC3\x9F", "G1 X1 \xC3\xA9"},
      {"polar distance", "G1 @10 F100", "G1 X10 F100"},
      {"polar angle, past eight bytes", "G91 G81 R0.1 Z-0.5 ^60 L6", "G91 G81 R0.1 Z-0.5 L6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kindOf(c.kept), LineKind::kVerbatim) << c.rule;
    EXPECT_EQ(kindOf(c.rewritten), LineKind::kWords) << c.rule;
  }
}

TEST(CodeLineReader, SortsPiecesIntoKinds) {
  const struct {
    const char* piece;
    LineKind kind;
  } cases[] = {
      {"", LineKind::kEmpty},
      {"; note", LineKind::kComment},
      {" \t(a) (b) ; c", LineKind::kComment},
      {"%", LineKind::kDelimiter},
      {"  % (start)", LineKind::kDelimiter},
      {"(a) G1 X1", LineKind::kWords},
      {"G1 X1 ; \"quoted\" #1 [x] AB", LineKind::kWords},
      {"G1 X1 (\"quoted\" AB) Y2", LineKind::kWords},
      {"/G1 X1", LineKind::kWords},
  };
  for (const auto& c : cases) EXPECT_EQ(kindOf(c.piece), c.kind) << c.piece;
}

// A line of polar words is words for the rewriting to place, parameters on it or not, unless
// something else on it keeps it as it is.
TEST(CodeLineReader, TellsLinesOfPolarWords) {
  const struct {
    const char* piece;
    bool polar;
  } cases[] = {
      {"G1 @10 ^30", true},
      {"g91 g1 @-.0025 ^4.5", true},
      {"G91 G81 ^[360/17] R.1 Z-0.5 L17", true},
      {"G1 @#1 (at @ the ^ origin)", true},
      {"G1 X10 (at @ the ^ origin) #1", false},
      {"M117 @home", false},
      {"m118 ^done", false},
      {"M1170 @1", true},
      {"M98 P\"sub^1\"", false},
      {"G1 AB @1", false},
  };
  for (const auto& c : cases) {
    CodeLineReader reader;
    GCodeArray record;
    const CodeLine line = reader.read(c.piece, &record);
    EXPECT_EQ(line.polar, c.polar) << c.piece;
    EXPECT_EQ(line.kind, LineKind::kVerbatim) << c.piece;
  }
}

// The scan that looks for two letters in a row goes eight bytes at a time; the pair must be
// found wherever it falls against those steps, and a letter pair split by a digit never.
TEST(CodeLineReader, FindsTwoLettersInARowAtEveryPosition) {
  for (int before = 0; before < 24; ++before) {
    for (int after = 0; after < 12; ++after) {
      // The '*' keeps the line off the one-pass parse of plain lines, so the scan decides.
      const std::string head = "G1*" + std::string(static_cast<std::size_t>(before), '1');
      const std::string tail(static_cast<std::size_t>(after), '2');
      EXPECT_EQ(kindOf(head + "AB" + tail), LineKind::kVerbatim) << head + "AB" + tail;
      EXPECT_EQ(kindOf(head + "A1B" + tail), LineKind::kWords) << head + "A1B" + tail;
    }
  }
}

}  // namespace
}  // namespace pathwrangle
