/*
 * Tests the platform helpers in one program, from reading numbers and lines to writing number
 * texts, files and log lines. The pure functions are held to tables or to strtof and snprintf.
 * What LineReader gives for a file must equal what LineSplitter gives for the same text in memory,
 * so the splitter's own tests underlie it. The file-writing tests work in a ScratchDirectory and
 * list its entries to show that no extra file stays. Tests that change the process's locale or
 * umask put it back before they end.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/leading_number.h"
#include "platform/line_splitter.h"
#include "platform/log_line.h"
#include "platform/path.h"
#include "platform/line_reader.h"
#include "platform/number_text.h"
#include "platform/upper_case.h"
#include "platform/utf8.h"
#include "tests/tool_runner.h"

namespace pathwrangle {
namespace {

using testing::ScratchDirectory;

// Gives the float's bit pattern, so that 0 and -0 compare as different. memcpy avoids reading the
// float through a pointer of another type.
std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(LeadingNumber, ReadsTheLongestDecimalPrefix) {
  const float inf = std::numeric_limits<float>::infinity();
  // Pairs each text with the float its longest numeric start stands for. The long fraction is
  // 1e-55, below the float range by itself, but times 1e60 it is 100000, so the range must be
  // judged after the exponent is applied. An exponent too big for an integer must give infinity
  // and not wrap round.
  const std::pair<const char*, float> cases[] = {
      {"10", 10.0f},       {" \t 10", 10.0f},    {"+1", 1.0f},        {"-5.5", -5.5f},
      {".5", 0.5f},        {"5.", 5.0f},         {".", 0.0f},         {"-", 0.0f},
      {"", 0.0f},          {"abc", 0.0f},        {"12abc", 12.0f},    {"1e3", 1000.0f},
      {"1E-2", 0.01f},     {"1e", 1.0f},         {"1e+", 1.0f},       {"2.5e+1x", 25.0f},
      {"inf", 0.0f},       {"nan", 0.0f},        {"0x10", 0.0f},      {"1e39", inf},
      {"-1e39", -inf},     {"1e-50", 0.0f},      {"0.1", 0.1f},       {"+-1", 0.0f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e-45", std::numeric_limits<float>::denorm_min()},
      {"1e999999999999999999999", inf},
      {"0.0000000000000000000000000000000000000000000000000000001e60", 100000.0f},
      // Exactly halfway between two floats: ties go to the even one.
      {"16777217", 16777216.0f},   {"16777219", 16777220.0f},  {"-16777217.0", -16777216.0f},
      {"0.000000000000001", 1e-15f}, {"123456789012345", 123456788103168.0f},
      {"1.17549435e-38", std::numeric_limits<float>::min()},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(bitsOf(leadingNumber(text)), bitsOf(expected)) << text;
  }
  // The sign survives when the value is zero or underflows to it.
  EXPECT_TRUE(std::signbit(leadingNumber("-0")));
  EXPECT_TRUE(std::signbit(leadingNumber("-1e-60")));
  EXPECT_EQ(leadingNumber("1" + std::string(1'000'000, '0')), inf);
  EXPECT_EQ(leadingNumber("0." + std::string(1'000'000, '0') + "1"), 0.0f);
}

TEST(LeadingNumber, WithoutExponentStopsBeforeTheLetter) {
  // The third value is the bytes used, blanks and sign included: the space, the - and the 3 make 3
  // in the second row. A lone - uses its one byte though its value is 0.
  const std::tuple<const char*, float, std::size_t> cases[] = {
      {"12.5e3", 12.5f, 4}, {" -3x", -3.0f, 3}, {"", 0.0f, 0}, {"e5", 0.0f, 0},
      {"\t+.5 Y", 0.5f, 4}, {"7.", 7.0f, 2},  {"-", 0.0f, 1},
  };
  for (const auto& [text, value, length] : cases) {
    std::size_t used = 99;
    EXPECT_EQ(leadingNumberWithoutExponent(text, &used), value) << text;
    EXPECT_EQ(used, length) << text;
  }
}

TEST(LeadingNumber, RoundsLikeStrtof) {
  std::mt19937 random(42);
  const std::string digits = "0123456789";
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    if (random() % 4 == 0) text += '-';
    for (auto n = random() % 12; n > 0; --n) text += digits[random() % 10];
    if (random() % 2) text += '.';
    for (auto n = random() % 12; n > 0; --n) text += digits[random() % 10];
    // Exponents run from -45 to 44, so with up to 11 digits on each side of the point a text can
    // overflow to infinity or underflow to zero.
    if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 90) - 45);
    const float expected = std::strtof(text.c_str(), nullptr);
    ASSERT_EQ(bitsOf(leadingNumber(text)), bitsOf(expected)) << text;
    // As in a line, where more text follows the number.
    ASSERT_EQ(bitsOf(leadingNumber(text + " Y12.5 E0.04512")), bitsOf(expected)) << text;
    std::size_t length = 0;
    const std::string_view withoutExponent = std::string_view(text).substr(0, text.find('e'));
    ASSERT_EQ(bitsOf(leadingNumberWithoutExponent(text + " Y1", &length)),
              bitsOf(std::strtof(std::string(withoutExponent).c_str(), nullptr)))
        << text;
  }
}

TEST(Utf8, FindsTheFirstIllFormedByte) {
  // The offset is that of the first byte of the bad sequence, not of the byte that breaks it: E2
  // 82 and a space after eight digits give 8, though the space is at 10. npos means well formed,
  // which a text with a NUL byte is too.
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

std::vector<std::string> piecesOf(std::string_view text) {
  std::vector<std::string> pieces;
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) pieces.emplace_back(piece);
  return pieces;
}

TEST(LineSplitter, EachOfTheSevenBreaksEndsOnePiece) {
  using Pieces = std::vector<std::string>;
  // CR and LF each end a piece here, so CR LF leaves an empty piece between them: a CR LF b CR LF
  // gives a, empty, b, empty, empty. C2 A0 and E2 80 A7 differ from real breaks only in the last
  // byte and stay inside the piece.
  const std::pair<std::string, Pieces> cases[] = {
      {"", {""}},
      {"G1", {"G1"}},
      {"a\n", {"a", ""}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "", "b", "", ""}},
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
  const char* const lookalikes[] = {"\xC2\xA0", "\xE2\x80\xA7", "\xE2\x82\xAC", "\t", "\x0E"};
  // Forty positions span two steps of sixteen and part of a third, and the lengths after the break
  // put it both near the end and well before it.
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

TEST(UpperCase, UsesTheRootLocaleWhateverTheDefault) {
  std::string scratch;
  EXPECT_EQ(upperCase("g1 x10 ; abc", &scratch), "G1 X10 ; ABC");
  EXPECT_EQ(upperCase("stra\xC3\x9F" "e", &scratch), "STRASSE");
  EXPECT_EQ(upperCase("\xC3\xA9t\xC3\xA9", &scratch), "\xC3\x89T\xC3\x89");
  UErrorCode status = U_ZERO_ERROR;
  // The name is copied before the default changes, so that the last line can put it back; the
  // default is shared by the whole process.
  const std::string previous = uloc_getDefault();
  uloc_setDefault("tr_TR", &status);
  EXPECT_EQ(upperCase("i \xC3\xA9", &scratch), "I \xC3\x89");
  uloc_setDefault(previous.c_str(), &status);
}

TEST(Path, NamesAndExtensions) {
  EXPECT_EQ(lastPathComponent("/usr/local/bin/pathwrangle"), "pathwrangle");
  EXPECT_EQ(lastPathComponent("pathwrangle"), "pathwrangle");
  // Just the last extension goes, so a.b.nc keeps a.b. A dot in a directory name or at the start
  // of the last component begins none.
  const std::pair<const char*, const char*> cases[] = {
      {"dir/part.nc", "dir/part"}, {"dir/a.b.nc", "dir/a.b"}, {"part", "part"},
      {".nc", ".nc"},              {"dir/.nc", "dir/.nc"},    {"dir.x/part", "dir.x/part"},
      {"/abs/p.gcode", "/abs/p"},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(deletingPathExtension(path), base) << path;
  EXPECT_EQ(appendingPathExtension("dir/part_translated", "gcode"), "dir/part_translated.gcode");
}

// What one run over a file gave: the pieces in order, and the error text, empty when reading
// succeeded.
struct ReadResult {
  std::vector<std::string> pieces;
  std::string error;
};

ReadResult readPieces(const std::string& path, std::size_t blockSize) {
  ReadResult result;
  LineReader reader(blockSize);
  if (!reader.open(path, &result.error)) return result;
  std::string_view piece;
  while (reader.next(&piece)) {
    result.pieces.emplace_back(piece);
    // The mark is put into the piece itself, so comparing the lists also checks that atFinalPiece
    // was true at the right piece.
    if (reader.atFinalPiece()) result.pieces.back() += "<final>";
  }
  // next returns false both at the end of the text and on an error, so the error is fetched
  // afterwards to tell them apart.
  result.error = reader.error();
  return result;
}

TEST(LineReader, GivesThePiecesOfTheWholeTextWhateverTheBlockSize) {
  // Lines, breaks and multi-byte characters cut at every possible block boundary.
  const std::string texts[] = {
      "",
      "G1 X1",
      "G1 X1\n",
      "\xEF\xBB\xBFG1 X1\r\nG1 Y\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n; end",
      "a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d\v\f\n\n",
      std::string(100, 'x') + "\n" + std::string(3, '\n') + std::string(70, 'y'),
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\xEF\xBB\xBF\n",
  };
  ScratchDirectory dir;
  for (const std::string& text : texts) {
    dir.write("in.nc", text);
    // rfind from position 0 can match only at the start, so this asks whether the text begins with
    // a byte-order mark. Just one is dropped: of two in a row the second stays as text.
    const std::string_view withoutMark =
        std::string_view(text).substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
    std::vector<std::string> expected;
    LineSplitter lines(withoutMark);
    std::string_view piece;
    while (lines.next(&piece)) {
      expected.emplace_back(piece);
      if (lines.atFinalPiece()) expected.back() += "<final>";
    }
    for (const std::size_t block : {16, 17, 19, 23, 64, 1 << 20}) {
      const ReadResult result = readPieces(dir.file("in.nc"), block);
      EXPECT_EQ(result.error, "") << block;
      EXPECT_EQ(result.pieces, expected) << ::testing::PrintToString(text) << " block " << block;
    }
  }
}

TEST(LineReader, ReportsWhereTheTextStopsBeingUtf8) {
  ScratchDirectory dir;
  // Offsets count from the start of the file and name the first byte of the bad sequence. Counted
  // in blocks of 16, bytes 31 and 47 each end a block, with the rest of their sequence in the next
  // or missing; the offset must be the same as when the text fits in one block.
  const std::pair<std::string, const char*> cases[] = {
      {std::string(40, 'a') + "\xC3(\n", "offset 40"},
      {std::string(31, 'a') + "\xE2\x82", "offset 31"},
      {std::string(47, 'a') + "\xED\xA0\x80", "offset 47"},
      {"\x80", "offset 0"},
  };
  for (const auto& [text, where] : cases) {
    dir.write("bad.nc", text);
    for (const std::size_t block : {16, 1 << 20}) {
      const ReadResult result = readPieces(dir.file("bad.nc"), block);
      EXPECT_NE(result.error.find("not valid UTF-8"), std::string::npos) << result.error;
      EXPECT_NE(result.error.find(where), std::string::npos) << result.error << " " << block;
    }
  }
  std::string error;
  LineReader missing;
  EXPECT_FALSE(missing.open(dir.file("missing.nc"), &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // POSIX lets a directory be opened for reading but not read as a file, so the reader's open has
  // to find this out itself and fail.
  LineReader directory;
  EXPECT_FALSE(directory.open(dir.path(), &error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

// A word's number as the three plain writers give it: whole numbers from -2^31 up to below
// 2^31, and NaN, without decimals; others with four, or the shortest text.
std::string wordNumberByParts(float value, bool shortest) {
  char text[kNumberTextCapacity];
  // -2^31 counts as whole, but 2^31 does not and gets decimals. NaN needs its own test, since it
  // fails each of the comparisons.
  const bool whole = std::isnan(value) || (value >= -2147483648.0f && value < 2147483648.0f &&
                                           value == std::trunc(value));
  if (whole) return std::string(text, writeWholeNumber(text, value));
  if (shortest) return std::string(text, writeShortestFixed(text, value));
  return std::string(text, writeFourDecimals(text, value));
}

TEST(NumberText, MatchesCFormattingForASampleOfAllFloats) {
  // Every exponent is covered many times over; the exhaustive check of all 2^32 patterns is
  // the separate number_text_exhaustive program.
  const auto expectCFormatting = [](float value) {
    char expected[128];
    char actual[kNumberTextCapacity];
    std::snprintf(expected, sizeof expected, "%.0f", static_cast<double>(value));
    EXPECT_EQ(std::string(actual, writeWholeNumber(actual, value)), expected) << bitsOf(value);
    std::snprintf(expected, sizeof expected, "%.4f", static_cast<double>(value));
    EXPECT_EQ(std::string(actual, writeFourDecimals(actual, value)), expected) << bitsOf(value);
    for (const bool shortest : {false, true}) {
      EXPECT_EQ(std::string(actual, writeWordNumber(actual, value, shortest)),
                wordNumberByParts(value, shortest))
          << bitsOf(value);
    }
  };
  // Without decimals 2.5 becomes 2 and -0.5 becomes -0. 2147483520 is the last float below 2^31,
  // and 2147483648 the first above the whole-number range.
  for (const float value : {0.03125f, -0.03125f, 0.00005f, -0.00004f, 8388607.5f, 8388608.0f,
                            2.5f, -0.5f, 1e30f, -3.4028235e38f, -0.0f, 9999.99995f, 0.99995f,
                            -2147483648.0f, 2147483648.0f, 2147483520.0f}) {
    expectCFormatting(value);
  }
  std::mt19937 random(7);
  // EXPECT does not leave the loop, so HasFailure ends it after the first bad value instead of
  // letting millions more print.
  for (int i = 0; i < 4'000'000 && !HasFailure(); ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    expectCFormatting(value);
  }
}

TEST(AtomicFile, ReplacesTheTargetWholeWithTheModeOfANewFile) {
  ScratchDirectory dir;
  dir.write("out.gcode", "old");
  // A new file is commonly created with 0666; taking out 027 leaves 0640, the mode checked below.
  // The old file was made before the mask changed.
  const mode_t previous = ::umask(027);
  std::string error;
  const bool written = writeFileAtomically(dir.file("out.gcode"), "new content", &error);
  ::umask(previous);
  // Checked only once the umask is back, since a failing ASSERT returns at once and would leave
  // the mask changed for later tests.
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(dir.read("out.gcode"), "new content");
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("out.gcode").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.gcode"});
}

TEST(AtomicFile, LeavesNothingBehindOnFailure) {
  ScratchDirectory dir;
  ::mkdir(dir.file("taken.gcode").c_str(), 0755);
  std::string error;
  // A directory holds the target name, so the new file cannot take its place. The message must
  // name the path that failed.
  EXPECT_FALSE(writeFileAtomically(dir.file("taken.gcode"), "content", &error));
  EXPECT_NE(error.find("taken.gcode"), std::string::npos) << error;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken.gcode"});

  EXPECT_FALSE(writeFileAtomically(dir.file("missing/out.gcode"), "content", &error));
  {
    // Destroyed without a commit, so neither the target nor a partial file may remain when the
    // scope ends.
    AtomicFile abandoned;
    ASSERT_TRUE(abandoned.open(dir.file("out.gcode"), &error)) << error;
    ASSERT_TRUE(abandoned.write("partial", &error)) << error;
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken.gcode"});
}

// Files that grow past the background flushing step, written in blocks as the tool writes
// them; one AtomicFile serves several files in turn, and one abandoned midway leaves nothing.
TEST(AtomicFile, LargeFilesArriveWholeWhileFlushedInTheBackground) {
  ScratchDirectory dir;
  std::string block(1 << 20, 'x');
  std::string error;
  AtomicFile file;
  for (const char* name : {"first.gcode", "second.gcode"}) {
    ASSERT_TRUE(file.open(dir.file(name), &error)) << error;
    std::string expected;
    for (int i = 0; i < 20; ++i) {
      // The first byte runs from a to t, so a lost, repeated or swapped block of 1 MiB changes the
      // content.
      block[0] = static_cast<char>('a' + i);
      ASSERT_TRUE(file.write(block, &error)) << error;
      expected += block;
    }
    ASSERT_TRUE(file.commit(&error)) << error;
    // Using == inside EXPECT_TRUE keeps a mismatch from printing two texts of 20 MiB.
    EXPECT_TRUE(dir.read(name) == expected) << name;
  }
  {
    AtomicFile abandoned;
    ASSERT_TRUE(abandoned.open(dir.file("third.gcode"), &error)) << error;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(abandoned.write(block, &error)) << error;
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"first.gcode", "second.gcode"}));
}

TEST(LogLine, StampsTimeProgramAndProcess) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  logLine("pathwrangle", "Error opening input: x", stream);
  std::rewind(stream);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
  std::fclose(stream);
  // regex_match must cover the whole line, newline included, so nothing may stand before the date
  // or after the message.
  const std::regex shape(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} pathwrangle\[(\d+)\] Error opening input: x\n)");
  std::cmatch match;
  ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
  EXPECT_EQ(std::stol(match[1]), static_cast<long>(::getpid()));
}

}  // namespace
}  // namespace pathwrangle
