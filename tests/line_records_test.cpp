// The lines' records read back as written: modes and both sets of values, line after line,
// where the modes and letters repeat (and are left out) and where they change.
#include "tool/line_records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pathwrangle {
namespace {

struct Line {
  LineRole role;
  LineFacts facts;
  WordValues before;
  WordValues after;
};

// The values a record keeps of `written` are those of `read`, which has no others.
bool sameValues(const WordValues& read, const WordValues& written) {
  if (read.letters() != (written.letters() & LineRecordWriter::kLettersKept)) return false;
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
    }
    if (random() % 3 == 0) {
      line.before.clear();
      for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (random() % 5 == 0) line.before.set(letter, 0.0f);
      }
    }
    WordValues before, after;
    for (std::uint32_t left = line.before.letters(); left != 0; left &= left - 1) {
      const char letter = static_cast<char>('A' + __builtin_ctz(left));
      before.set(letter, static_cast<float>(random() % 100000) / 7.0f);
      if (random() % 9 != 0) after.set(letter, before.get(letter) * 1.5f);
    }
    line.before = before;
    line.after = after;
    lines.push_back(line);
  }

  std::string stream(lines.size() * LineRecordWriter::kLongest, '\0');
  LineRecordWriter writer;
  char* end = stream.data();
  for (const Line& l : lines) end = writer.write(end, l.role, l.facts, l.before, &l.after);
  ASSERT_LT(end - stream.data(), static_cast<std::ptrdiff_t>(stream.size()));

  for (int taken = 0; taken < 2; ++taken) {
    LineRecordReader reader(2, taken);
    const char* at = stream.data();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      at = reader.read(at);
      ASSERT_TRUE(reader.role() == lines[i].role) << i;
      ASSERT_TRUE(reader.facts() == lines[i].facts) << i;
      ASSERT_TRUE(sameValues(reader.values(), taken == 0 ? lines[i].before : lines[i].after))
          << "line " << i << ", set " << taken;
    }
    EXPECT_EQ(at, end);
  }

  // One set of values a record, as the JSON report writes them.
  LineRecordWriter single;
  end = single.write(stream.data(), lines[0].role, lines[0].facts, lines[0].before, nullptr);
  end = single.write(end, lines[1].role, lines[1].facts, lines[1].before, nullptr);
  LineRecordReader reader(1, 0);
  const char* at = reader.read(stream.data());
  EXPECT_TRUE(sameValues(reader.values(), lines[0].before));
  at = reader.read(at);
  EXPECT_TRUE(sameValues(reader.values(), lines[1].before));
  EXPECT_EQ(at, end);
}

}  // namespace
}  // namespace pathwrangle
