#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/tool_names.h"

namespace pathwrangle {
namespace {

TEST(AtomicFile, ReplacesTheTargetWholeWithTheModeOfANewFile) {
  ScratchDirectory dir;
  dir.write("out.gcode", "old");
  const mode_t previous = ::umask(027);
  std::string error;
  const bool written = writeFileAtomically(dir.file("out.gcode"), "new content", &error);
  ::umask(previous);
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
  EXPECT_FALSE(writeFileAtomically(dir.file("taken.gcode"), "content", &error));
  EXPECT_NE(error.find("taken.gcode"), std::string::npos) << error;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken.gcode"});

  EXPECT_FALSE(writeFileAtomically(dir.file("missing/out.gcode"), "content", &error));
  {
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
      block[0] = static_cast<char>('a' + i);
      ASSERT_TRUE(file.write(block, &error)) << error;
      expected += block;
    }
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_TRUE(dir.read(name) == expected) << name;
  }
  {
    AtomicFile abandoned;
    ASSERT_TRUE(abandoned.open(dir.file("third.gcode"), &error)) << error;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(abandoned.write(block, &error)) << error;
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"first.gcode", "second.gcode"}));
}

int failOpen(const char*, int, mode_t) { return errno = EIO, -1; }
ssize_t failWrite(int, const void*, std::size_t) { return errno = EIO, -1; }
int failSync(int) { return errno = EIO, -1; }
std::atomic<bool> backgroundFlushFailed{false};
int failDataSync(int) {
  backgroundFlushFailed = true;
  return errno = EIO, -1;
}
int failClose(int fd) { return ::close(fd), errno = EIO, -1; }
int failRename(const char*, const char*) { return errno = EIO, -1; }
int failChmod(int, mode_t) { return errno = EIO, -1; }
int failChown(int, uid_t, gid_t) { return errno = EIO, -1; }
bool failRandom(void*, std::size_t) { return errno = EIO, false; }
int failOpenUnnamed(const char*, mode_t) { return errno = EIO, -1; }
int failNaming(int, const char*) { return errno = EIO, -1; }
// As on a system without files that have no name: the named temporary file serves.
int noUnnamedFiles(const char*, mode_t) { return errno = EOPNOTSUPP, -1; }

// True when files without a name are made here, as on Linux (not in the portable build).
bool unnamedFilesHere(const ScratchDirectory& dir) {
  const int fd = systemFileCalls().openUnnamed(dir.path().c_str(), 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Each system call fails in turn while a file larger than the background flushing step is
// written over an existing one: the write is reported failed, the old file stays as it was
// and no temporary file is left. A failed background flush counts though the last one works.
TEST(AtomicFile, EveryFailingCallFailsTheWholeWrite) {
  struct Fault {
    const char* call;
    void (*plant)(FileCalls*);
    bool unnamedOnly = false;  // a call that only a file without a name makes
  };
  const Fault faults[] = {
      {"open",
       [](FileCalls* c) {
         c->open = failOpen;
         c->openUnnamed = failOpenUnnamed;
       }},
      {"write", [](FileCalls* c) { c->write = failWrite; }},
      {"fsync", [](FileCalls* c) { c->fsync = failSync; }},
      {"fdatasync", [](FileCalls* c) { c->fdatasync = failDataSync; }},
      {"close", [](FileCalls* c) { c->close = failClose; }},
      {"rename", [](FileCalls* c) { c->rename = failRename; }},
      {"fchmod", [](FileCalls* c) { c->fchmod = failChmod; }},
      {"fchown", [](FileCalls* c) { c->fchown = failChown; }},
      {"random bytes", [](FileCalls* c) { c->randomBytes = failRandom; }},
      {"naming", [](FileCalls* c) { c->nameUnnamed = failNaming; }, true},
  };
  const std::string block(1 << 20, 'x');
  for (const bool unnamed : {true, false})
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(fault.call) + (unnamed ? " without a name" : " named"));
      ScratchDirectory dir;
      if (fault.unnamedOnly && !(unnamed && unnamedFilesHere(dir))) continue;
      dir.write("out.gcode", "old output");
      FileCalls calls = systemFileCalls();
      if (!unnamed) calls.openUnnamed = noUnnamedFiles;
      fault.plant(&calls);
      backgroundFlushFailed = false;
      std::string error;
      bool ok;
      {
        AtomicFile file(calls);
        ok = file.open(dir.file("out.gcode"), &error) &&
             file.setOwner(::geteuid(), ::getegid(), &error) && file.setMode(0644, &error);
        for (int i = 0; ok && i < 10; ++i) ok = file.write(block, &error);
        // The background flush runs when its thread gets to it; the last flush alone would
        // catch an error that has not happened yet.
        if (calls.fdatasync == failDataSync) {
          for (int wait = 0; wait < 1000 && !backgroundFlushFailed; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          EXPECT_TRUE(backgroundFlushFailed);
        }
        ok = ok && file.commit(&error);
      }
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
      EXPECT_EQ(dir.read("out.gcode"), "old output");
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.gcode"});
    }
}

TEST(AtomicFile, SetModeGivesTheNewFileThoseBits) {
  ScratchDirectory dir;
  std::string error;
  AtomicFile file;
  ASSERT_TRUE(file.open(dir.file("out.gcode"), &error)) << error;
  ASSERT_TRUE(file.setMode(0604, &error)) << error;
  ASSERT_TRUE(file.write("G1 X1\n", &error)) << error;
  ASSERT_TRUE(file.commit(&error)) << error;
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("out.gcode").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);
}

// The owner that the process may not give is left as the system gave it, the group tried alone.
std::vector<std::pair<uid_t, gid_t>> chownCalls;
int refuseOwner(int, uid_t owner, gid_t group) {
  chownCalls.emplace_back(owner, group);
  return errno = EPERM, -1;
}

TEST(AtomicFile, AnOwnerThatMayNotBeGivenIsLeftAsTheSystemGaveIt) {
  ScratchDirectory dir;
  FileCalls calls = systemFileCalls();
  calls.fchown = refuseOwner;
  chownCalls.clear();
  std::string error;
  AtomicFile file(calls);
  ASSERT_TRUE(file.open(dir.file("out.gcode"), &error)) << error;
  ASSERT_TRUE(file.setOwner(1234, 5678, &error)) << error;
  ASSERT_TRUE(file.write("G1 X1\n", &error)) << error;
  ASSERT_TRUE(file.commit(&error)) << error;
  EXPECT_EQ(dir.read("out.gcode"), "G1 X1\n");
  EXPECT_EQ(chownCalls,
            (std::vector<std::pair<uid_t, gid_t>>{{1234, 5678}, {static_cast<uid_t>(-1), 5678}}));
}

// The folder is opened and synced after the rename through the same calls, and a folder that
// cannot be synced does not undo a write that is in place.
int folderSyncs = 0;
int failFolderSync(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ++folderSyncs;
    return errno = EIO, -1;
  }
  return ::fsync(fd);
}

TEST(AtomicFile, TheFolderIsSyncedAfterTheRename) {
  ScratchDirectory dir;
  dir.write("out.gcode", "old output");
  FileCalls calls = systemFileCalls();
  calls.fsync = failFolderSync;
  folderSyncs = 0;
  std::string error;
  AtomicFile file(calls);
  ASSERT_TRUE(file.open(dir.file("out.gcode"), &error)) << error;
  ASSERT_TRUE(file.write("new", &error)) << error;
  EXPECT_TRUE(file.commit(&error)) << error;
  EXPECT_EQ(folderSyncs, 1);
  EXPECT_EQ(dir.read("out.gcode"), "new");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.gcode"});
}

// A signal that comes while the temporary file is being made, before open() has even returned
// it: the handler still removes it as the process ends.
int openThenHangUp(const char* path, int flags, mode_t mode) {
  const int fd = ::open(path, flags, mode);
  ::raise(SIGHUP);
  return fd;
}

TEST(AtomicFile, ASignalWhileTheTemporaryFileIsMadeStillRemovesIt) {
  // Forked, not run again from the start: the child writes into this test's folder.
  ::testing::FLAGS_gtest_death_test_style = "fast";
  ScratchDirectory dir;
  const std::string target = dir.file("out.gcode");
  EXPECT_EXIT(
      {
        removeTemporaryFileOnSignals();
        FileCalls calls = systemFileCalls();
        calls.openUnnamed = noUnnamedFiles;
        calls.open = openThenHangUp;
        AtomicFile file(calls);
        std::string error;
        file.open(target, &error);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGHUP), "");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

// Every named temporary file in progress is removed by a signal, not only the last one made:
// the picture put in place while the G-code is still pending leaves the G-code's known. A file
// without a name needs no handler, and not even SIGKILL leaves it.
TEST(AtomicFile, NoSignalLeavesATemporaryFile) {
  ::testing::FLAGS_gtest_death_test_style = "fast";
  for (const bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "without a name" : "named");
    ScratchDirectory dir;
    if (unnamed && !unnamedFilesHere(dir)) continue;
    dir.write("out.gcode", "old");
    const auto writeThenEnd = [&](int signal) {
      removeTemporaryFileOnSignals();
      FileCalls calls = systemFileCalls();
      if (!unnamed) calls.openUnnamed = noUnnamedFiles;
      AtomicFile gcode(calls);
      AtomicFile later(calls);
      AtomicFile picture(calls);
      std::string error;
      if (!gcode.open(dir.file("out.gcode"), &error) || !gcode.write("new", &error) ||
          !later.open(dir.file("later.gcode"), &error) ||
          !picture.open(dir.file("out.svg"), &error) || !picture.write("<svg/>", &error) ||
          !picture.commit(&error)) {
        std::_Exit(2);
      }
      ::raise(signal);
      std::_Exit(0);
    };
    EXPECT_EXIT(writeThenEnd(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.gcode", "out.svg"}));
    EXPECT_EQ(dir.read("out.gcode"), "old");
    if (unnamed) {
      EXPECT_EXIT(writeThenEnd(SIGKILL), ::testing::KilledBySignal(SIGKILL), "");
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.gcode", "out.svg"}));
    }
  }
}

// A target that changed after it was read is left as it is, and the commit says so.
TEST(AtomicFile, ReplacesOnlyTheFileItWasToldOf) {
  ScratchDirectory dir;
  dir.write("job.gcode", "G1 X1\n");
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("job.gcode").c_str(), &info), 0);
  const FileIdentity read = FileIdentity::of(info);
  std::string error;
  for (const bool changed : {true, false}) {
    SCOPED_TRACE(changed);
    AtomicFile file;
    ASSERT_TRUE(file.open(dir.file("job.gcode"), &error)) << error;
    file.replaceOnlyIf(read);
    ASSERT_TRUE(file.write("G1 X2\n", &error)) << error;
    if (changed) {
      // As an editor saves it: a new file of the same size under the same name.
      dir.write("other", "G1 X3\n");
      ASSERT_EQ(::rename(dir.file("other").c_str(), dir.file("job.gcode").c_str()), 0);
      EXPECT_FALSE(file.commit(&error));
      EXPECT_EQ(error, "cannot replace '" + dir.file("job.gcode") +
                           "': it changed while it was being rewritten, so it is left as it is");
      EXPECT_EQ(dir.read("job.gcode"), "G1 X3\n");
      ASSERT_EQ(::stat(dir.file("job.gcode").c_str(), &info), 0);
    } else {
      file.replaceOnlyIf(FileIdentity::of(info));
      EXPECT_TRUE(file.commit(&error)) << error;
      EXPECT_EQ(dir.read("job.gcode"), "G1 X2\n");
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"job.gcode"});
  }
}

}  // namespace
}  // namespace pathwrangle
