#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/tool_names.h"

namespace pathwrangle {
namespace {

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

// A second taker waits for the first; when the first replaced the file meanwhile, as a
// rewrite does, the second holds the lock of the file the path names now, not the old one.
TEST(FileLock, TakersWaitTheirTurnAndGetTheFileThePathNamesThen) {
  ScratchDirectory dir;
  const std::string path = dir.file("job.gcode");
  dir.write("job.gcode", "G1 X1\n");
  std::string error;
  auto first = std::make_unique<FileLock>();
  ASSERT_TRUE(first->lock(path, FileLock::Access::kWrite, &error)) << error;
  ASSERT_TRUE(first->held());
  EXPECT_EQ(first->identity().inode, inodeOf(path));
  EXPECT_EQ(first->identity().size, 6);

  std::atomic<bool> taken{false};
  FileLock second;
  std::thread waiting([&] {
    std::string unused;
    second.lock(path, FileLock::Access::kWhatever, &unused);
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(taken);
  dir.write("new", "G1 X2 Y2\n");
  ASSERT_EQ(::rename(dir.file("new").c_str(), path.c_str()), 0);
  first.reset();
  waiting.join();
  EXPECT_TRUE(taken);
  EXPECT_TRUE(second.held());
  EXPECT_EQ(second.identity().inode, inodeOf(path));
  EXPECT_EQ(second.identity().size, 9);
}

// Writing is asked of an existing file only; what is missing or no file is left for the
// reading to report.
TEST(FileLock, RefusesAFileTheCallerMayNotWrite) {
  ScratchDirectory dir;
  dir.write("job.gcode", "G1 X1\n");
  ASSERT_EQ(::chmod(dir.file("job.gcode").c_str(), 0444), 0);
  std::string error;
  FileLock lock;
  if (::geteuid() != 0) {
    EXPECT_FALSE(lock.lock(dir.file("job.gcode"), FileLock::Access::kWrite, &error));
    EXPECT_EQ(error, "cannot write '" + dir.file("job.gcode") + "': Permission denied");
  }
  EXPECT_TRUE(lock.lock(dir.file("job.gcode"), FileLock::Access::kWhatever, &error));
  EXPECT_TRUE(lock.held());
  for (const char* other : {"missing.gcode", "."}) {
    EXPECT_TRUE(lock.lock(dir.file(other), FileLock::Access::kWrite, &error)) << other;
    EXPECT_FALSE(lock.known()) << other;
  }
}

}  // namespace
}  // namespace pathwrangle
