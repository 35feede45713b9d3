// The lines' records read back as written: modes and values, line after line, where the
// modes and letters repeat (and are left out) and where they change.
#include "report/line_records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pathwrangle {
namespace {

struct Line {
  LineRole role;
  LineFacts facts;
  WordValues values;
};

// The values a record keeps of `written` are those of `read`, which has no others: all of
// them on a special line (firmware settings, dwells).
bool sameValues(const WordValues& read, const WordValues& written, bool special) {
  const std::uint32_t kept = special ? ~0u : LineRecordWriter::kLettersKept;
  if (read.letters() != (written.letters() & kept)) return false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (read.has(letter) && !(read.get(letter) == written.get(letter))) return false;
  }
  return true;
}

TEST(LineRecords, ReadBackAsWrittenWhetherModesAndLettersRepeatOrChange) {
  std::mt19937 random(7);
  std::vector<Line> lines;
  Line line;
  for (int i = 0; i < 5000; ++i) {
    // Now and then other modes, other letters, or other letters after the edits only.
    if (random() % 4 == 0) {
      line.role.motion = static_cast<Motion>(random() % 7);
      line.role.incremental = random() % 2 == 0;
      line.facts.axes = static_cast<std::uint8_t>(random() % 8);
      line.facts.l = static_cast<float>(random() % 30);
      line.facts.special = random() % 5 == 0;
    }
    if (random() % 3 == 0) {
      line.values.clear();
      for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (random() % 5 == 0) line.values.set(letter, 0.0f);
      }
    }
    for (std::uint32_t left = line.values.letters(); left != 0; left &= left - 1) {
      const char letter = static_cast<char>('A' + __builtin_ctz(left));
      line.values.set(letter, static_cast<float>(random() % 100000) / 7.0f);
    }
    lines.push_back(line);
  }

  std::string stream(lines.size() * LineRecordWriter::kLongest, '\0');
  LineRecordWriter writer;
  char* end = stream.data();
  for (const Line& l : lines) end = writer.write(end, l.role, l.facts, l.values);
  // Most records leave the modes and the letters out.
  EXPECT_LT(end - stream.data(), static_cast<std::ptrdiff_t>(lines.size() * 60));

  LineRecordReader reader;
  const char* at = stream.data();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    at = reader.read(at);
    ASSERT_TRUE(reader.role() == lines[i].role) << i;
    ASSERT_TRUE(reader.facts() == lines[i].facts) << i;
    ASSERT_TRUE(sameValues(reader.values(), lines[i].values, lines[i].facts.special)) << i;
  }
  EXPECT_EQ(at, end);
}

}  // namespace
}  // namespace pathwrangle
