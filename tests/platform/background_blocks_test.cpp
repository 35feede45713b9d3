// Blocks handed to consumer threads: every consumer sees every record, whole and in order,
// finish() waits for them, and a run given up part-way stops cleanly.
#include "platform/background_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace pathwrangle {
namespace {

// Writes `count` records of varying length, each its number and as many bytes of it as the
// number's last digit tells.
std::string writeRecords(BackgroundBlocks* blocks, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) {
    const std::string record = std::to_string(i) + std::string(static_cast<std::size_t>(i % 10),
                                                               static_cast<char>('a' + i % 26)) +
                               ";";
    char* at = blocks->claim(record.size());
    std::memcpy(at, record.data(), record.size());
    blocks->advance(at + record.size());
    all += record;
  }
  return all;
}

// On threads of their own, and on the caller's thread alone.
TEST(BackgroundBlocks, EveryConsumerSeesEveryWholeRecordInOrder) {
  for (const bool onCallersThread : {false, true}) {
    SCOPED_TRACE(onCallersThread ? "on the caller's thread" : "on threads of their own");
    std::string first, second;
    std::vector<bool> blocksEndOnRecords;
    std::vector<bool> onCaller;
    const std::thread::id caller = std::this_thread::get_id();
    {
      BackgroundBlocks blocks({[&](std::string_view block) {
                                 first.append(block);
                                 blocksEndOnRecords.push_back(block.back() == ';');
                                 onCaller.push_back(std::this_thread::get_id() == caller);
                               },
                               [&](std::string_view block) { second.append(block); }},
                              onCallersThread);
      // Enough for many blocks, so that the caller runs ahead of the consumers and waits.
      const std::string written = writeRecords(&blocks, 400000);
      blocks.finish();
      ASSERT_GT(written.size(), 10 * BackgroundBlocks::kBlock);
      EXPECT_EQ(first, written);
      EXPECT_EQ(second, written);
    }
    ASSERT_GT(blocksEndOnRecords.size(), 10u);
    for (const bool ends : blocksEndOnRecords) EXPECT_TRUE(ends);
    for (const bool on : onCaller) EXPECT_EQ(on, onCallersThread);
  }
}

TEST(BackgroundBlocks, FinishWithLittleOrNothingWrittenAndStoppingEarly) {
  std::string seen;
  BackgroundBlocks few({[&](std::string_view block) { seen.append(block); }});
  const std::string written = writeRecords(&few, 3);
  few.finish();
  few.finish();  // a second finish changes nothing
  EXPECT_EQ(seen, written);

  int calls = 0;
  BackgroundBlocks none({[&](std::string_view) { ++calls; }});
  none.finish();
  EXPECT_EQ(calls, 0);

  // Given up part-way, as after a read error: the destructor stops the thread, and what it
  // had read is the start of what was written.
  std::string partly;
  std::string written2;
  {
    BackgroundBlocks abandoned({[&](std::string_view block) { partly.append(block); }});
    written2 = writeRecords(&abandoned, 200000);
  }
  EXPECT_EQ(written2.compare(0, partly.size(), partly), 0);
}

}  // namespace
}  // namespace pathwrangle
