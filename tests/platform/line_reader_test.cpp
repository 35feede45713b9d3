#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/line_splitter.h"
#include "tests/support/tool_names.h"

namespace pathwrangle {
namespace {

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
    if (reader.atFinalPiece()) result.pieces.back() += "<final>";
  }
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
      "a\xC2\x85"
      "b\xE2\x80\xA8"
      "c\xE2\x80\xA9"
      "d\v\f\n\n",
      std::string(100, 'x') + "\n" + std::string(3, '\n') + std::string(70, 'y'),
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\xEF\xBB\xBF\n",
      // CR LF pairs and lone CRs falling on every side of the block ends.
      std::string(15, 'x') + "\r\n" + std::string(14, 'y') + "\r\r\n\r" + std::string(13, 'z') +
          "\r",
  };
  ScratchDirectory dir;
  for (const std::string& text : texts) {
    dir.write("in.nc", text);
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
  LineReader directory;
  EXPECT_FALSE(directory.open(dir.path(), &error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

// A word's number as the three plain writers give it: whole numbers from -2^31 up to below
// 2^31, and NaN, without decimals; others with four, or the shortest text.

TEST(LineReader, KeepingBytesGivesEveryPieceWithItsOwnBreak) {
  // Not UTF-8, a byte-order mark that stays, breaks other than CR and LF inside lines, and CR
  // LF pairs and lone CRs on every side of the block ends.
  const std::string text = "\xEF\xBB\xBF(Fr\xE4ser)\r\n" + std::string(13, 'x') +
                           "\r\ra\xC2\x85"
                           "b\xE2\x80\xA8\v\f\n" +
                           std::string(14, 'y') + "\r\n\r";
  ScratchDirectory dir;
  dir.write("kept.nc", text);
  for (std::size_t block = 16; block <= 40; ++block) {
    LineReader reader(block);
    std::string error;
    ASSERT_TRUE(reader.open(dir.file("kept.nc"), &error)) << error;
    reader.keepBytes();
    std::vector<std::string> breaks;
    std::string again;
    std::string_view piece;
    while (reader.next(&piece)) {
      again += std::string(piece) + std::string(reader.lineBreak());
      breaks.emplace_back(reader.lineBreak());
    }
    EXPECT_FALSE(reader.failed()) << reader.error();
    EXPECT_EQ(again, text) << "blocks of " << block;
    EXPECT_EQ(breaks, (std::vector<std::string>{"\r\n", "\r", "\r", "\n", "\r\n", "\r", ""}))
        << "blocks of " << block;
  }
}

// A reader taken up again reads the file the first has open, from its start, whatever has
// become of the file's name, and neither moves the other however they are read in turn.
TEST(LineReader, ReadsTheFileItWasOpenedWithAgainAtOffsetsOfItsOwn) {
  ScratchDirectory dir;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "G1 X" + std::to_string(i) + "\n";
  dir.write("job.nc", text);
  LineReader first(64);
  std::string error;
  ASSERT_TRUE(first.open(dir.file("job.nc"), &error)) << error;
  ASSERT_FALSE(first.startsWith("GCDE"));
  // Another file under the name: the run still reads the one it opened.
  ASSERT_EQ(std::rename(dir.file("job.nc").c_str(), dir.file("old.nc").c_str()), 0);
  dir.write("job.nc", "G0 X9\n");
  LineReader again(64);
  ASSERT_TRUE(again.openAgain(first, &error)) << error;
  EXPECT_TRUE(again.isRegularFile());
  std::string firstText;
  std::string againText;
  std::string_view piece;
  // Half of one, all of the other in blocks, then the rest of the first.
  for (int i = 0; i < 1500 && first.next(&piece); ++i) firstText += std::string(piece) + "\n";
  ByteBlock block;
  std::uint64_t offset = 0;
  bool last = false;
  while (again.nextBlock(100, &block, &offset, &last)) {
    EXPECT_EQ(offset, againText.size());
    againText.append(block.view());
  }
  EXPECT_FALSE(again.failed()) << again.error();
  while (first.next(&piece)) {
    firstText += std::string(piece);
    if (!first.atFinalPiece()) firstText += "\n";
  }
  EXPECT_EQ(firstText, text);
  EXPECT_EQ(againText, text);
  EXPECT_EQ(first.tail(12), text.substr(text.size() - 12));
  EXPECT_EQ(first.tail(1 << 20), text);

  // A reader of no file, or of standard input, which may stand anywhere in its file, cannot be
  // taken up again.
  LineReader unopened;
  LineReader none;
  EXPECT_FALSE(none.openAgain(unopened, &error));
  LineReader standardInput;
  standardInput.openStandardInput("standard input");
  EXPECT_FALSE(none.openAgain(standardInput, &error));
  EXPECT_EQ(unopened.tail(10), "");
}

}  // namespace
}  // namespace pathwrangle
