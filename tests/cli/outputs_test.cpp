// Where the tool's output files go, by what stands at their paths, whose they stay, and what a
// run says and ends with when one cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_calls.h"
#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// A copy of the built tool that any user may run: the build may stand in a folder others may
// not enter (a clone in root's home, mode 700), and the tests run it as nobody too.
class ToolAnyoneMayRun {
 public:
  ToolAnyoneMayRun() {
    ::chmod(folder_.path().c_str(), 0755);
    std::filesystem::copy_file(PATHWRANGLE_BINARY, path());
    ::chmod(path().c_str(), 0755);
  }
  std::string path() const { return folder_.file("pathwrangle"); }

 private:
  ScratchDirectory folder_;
};

const std::string kDefaultScale = std::string(messages::kDefaultScale) + "\n";
const std::string kTranslated = std::string(messages::kTranslated) + "\n";
const std::string kSaveFailed = std::string(messages::kSaveFailed) + "\n";
constexpr const char* kMoved = "G1 X2 \nG1 X0 Y0";  // 'G1 X1' moved by -t x:1
constexpr const char* kMovedInPlace = "G1 X2\n";     // the same with -w, which keeps bytes

// What stands at a path, not following a link there; 0 when nothing does.
mode_t typeAt(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

// The three outputs that go by what their path holds, each with the name a case puts things at.
struct Route {
  const char* name;
  const char* target;
  std::vector<std::string> args;
  bool svg;  // the output is the picture, not G-code
};

struct KindCase {
  const char* name;
  // Puts what the case is about at `target`; false when the system does not allow it here.
  std::function<bool(const ScratchDirectory&, const std::string& target)> setUp;
  int status;
  // Where the output's content lands (relative to the folder), or "" when it goes through
  // the FIFO or nowhere.
  const char* landsAt;
  mode_t typeAfter;  // what stands at the target afterwards
  mode_t modeAfter;  // the permission bits where the content lands, or 0 not to check
};

TEST(Outputs, EachKindOfTargetIsWrittenAsWhatItIs) {
  const Route routes[] = {
      {"-o", "target.gcode", {"-q", "-t", "x:1", "-o", "target.gcode", "part.nc"}, false},
      {"beside the input", "part_translated.gcode", {"-q", "-t", "x:1", "part.nc"}, false},
      {"-g",
       "target.svg",
       {"-q", "-t", "x:1", "-o", "moved.gcode", "-g", "target.svg", "part.nc"},
       true},
  };
  const KindCase cases[] = {
      {"a plain file keeps its mode",
       [](const ScratchDirectory& dir, const std::string& target) {
         dir.write(target, "old");
         return ::chmod(dir.file(target).c_str(), 0600) == 0;
       },
       0, "@", S_IFREG, 0600},
      {"a missing file is made", [](const ScratchDirectory&, const std::string&) { return true; },
       0, "@", S_IFREG, 0},
      {"a link: the file it names is replaced, the link stays",
       [](const ScratchDirectory& dir, const std::string& target) {
         ::mkdir(dir.file("real").c_str(), 0755);
         dir.write("real/file", "old");
         ::chmod(dir.file("real/file").c_str(), 0604);
         return ::symlink("real/file", dir.file(target).c_str()) == 0;
       },
       0, "real/file", S_IFLNK, 0604},
      {"a link to a missing file: the file is made where it points",
       [](const ScratchDirectory& dir, const std::string& target) {
         ::mkdir(dir.file("real").c_str(), 0755);
         return ::symlink("real/absent", dir.file(target).c_str()) == 0;
       },
       0, "real/absent", S_IFLNK, 0},
      {"a character device is written through",
       [](const ScratchDirectory& dir, const std::string& target) {
         // The null device, made here: what it is, not where it is, counts.
         return ::mknod(dir.file(target).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       0, "", S_IFCHR, 0},
      {"a FIFO feeds its reader",
       [](const ScratchDirectory& dir, const std::string& target) {
         return ::mkfifo(dir.file(target).c_str(), 0644) == 0;
       },
       0, "", S_IFIFO, 0},
      {"a folder is refused",
       [](const ScratchDirectory& dir, const std::string& target) {
         return ::mkdir(dir.file(target).c_str(), 0755) == 0;
       },
       1, "", S_IFDIR, 0},
  };
  for (const Route& route : routes) {
    for (const KindCase& c : cases) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      ScratchDirectory dir;
      dir.write("part.nc", "G1 X1\n");
      if (!c.setUp(dir, route.target)) {
        std::printf("not run here (%s): %s\n", std::strerror(errno), c.name);
        continue;
      }
      const std::string target = dir.file(route.target);
      // A reader that is there before the run, so that the tool's open does not wait, and
      // that never waits itself.
      const int reader =
          c.typeAfter == S_IFIFO ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      const ToolResult result = runTool(route.args, inDirectory(dir));
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(typeAt(target), c.typeAfter);

      std::string content;
      const std::string landsAt = std::string(c.landsAt) == "@" ? route.target : c.landsAt;
      if (!landsAt.empty()) {
        if (dir.exists(landsAt)) {
          content = dir.read(landsAt);
        } else {
          ADD_FAILURE() << "nothing at " << landsAt;
        }
      }
      if (reader >= 0) {
        char buffer[65536];
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got > 0) content.assign(buffer, static_cast<std::size_t>(got));
        ::close(reader);
      }
      if (c.status != 0) {
        EXPECT_EQ(result.err,
                  "pathwrangle: " + std::string(route.svg ? messages::kPreviewFailed : "") + "'" +
                      route.target + "' is a folder, not a file to write\n");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"part.nc", route.target}));
        continue;
      }
      EXPECT_EQ(result.err, "");
      if (!landsAt.empty() || reader >= 0) {
        if (route.svg) {
          EXPECT_EQ(content.rfind("<?xml", 0), 0u) << content.substr(0, 40);
        } else {
          EXPECT_EQ(content, kMoved);
        }
      }
      if (c.modeAfter != 0) {
        EXPECT_EQ(statOf(dir.file(landsAt)).st_mode & 07777, c.modeAfter);
      }
      if (c.typeAfter == S_IFCHR) {
        EXPECT_EQ(statOf(target).st_rdev, makedev(1, 3));
      }
      // Nothing else is left: no temporary file, in either folder.
      if (typeAt(dir.file("real")) == S_IFDIR) {
        EXPECT_EQ(namesIn(dir.file("real")), std::vector<std::string>{landsAt.substr(5)});
      }
      for (const std::string& name : dir.entries()) {
        EXPECT_TRUE(name == "part.nc" || name == route.target || name == "real" ||
                    name == "moved.gcode")
            << name;
      }
    }
  }
}

// Each relative link in a chain is read from the folder of the link that holds it, wherever
// the run stands.
TEST(Outputs, RelativeLinksAreFollowedFromTheirOwnFolders) {
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X1\n");
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("sub/deeper").c_str(), 0755), 0);
  dir.write("sub/file.gcode", "old");
  ASSERT_EQ(::symlink("deeper/hop", dir.file("sub/link.gcode").c_str()), 0);
  ASSERT_EQ(::symlink("../file.gcode", dir.file("sub/deeper/hop").c_str()), 0);
  ASSERT_EQ(::symlink("missing.gcode", dir.file("sub/new.gcode").c_str()), 0);
  for (const char* output : {"sub/link.gcode", "sub/new.gcode"}) {
    const ToolResult result =
        runTool({"-q", "-t", "x:1", "-o", output, "part.nc"}, inDirectory(dir));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(typeAt(dir.file(output)), static_cast<mode_t>(S_IFLNK));
  }
  EXPECT_EQ(dir.read("sub/file.gcode"), kMoved);
  EXPECT_EQ(dir.read("sub/missing.gcode"), kMoved);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"part.nc", "sub"}));
  EXPECT_EQ(namesIn(dir.file("sub")),
            (std::vector<std::string>{"deeper", "file.gcode", "link.gcode", "missing.gcode",
                                      "new.gcode"}));
}

// Root may give a replaced file back to its owner; one who is not root keeps what the system
// gives, the mode still kept. Other hard links keep the old content.
TEST(Outputs, ReplacedFilesKeepTheirOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNoGroup = 65534;
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X1\n");
  dir.write("out.gcode", "old");
  ASSERT_EQ(::link(dir.file("out.gcode").c_str(), dir.file("other name.gcode").c_str()), 0);
  ASSERT_EQ(::chown(dir.file("out.gcode").c_str(), kNobody, kNoGroup), 0);
  ASSERT_EQ(::chmod(dir.file("out.gcode").c_str(), 0600), 0);
  EXPECT_EQ(runTool({"-q", "-t", "x:1", "-o", "out.gcode", "part.nc"}, inDirectory(dir)).status, 0);
  EXPECT_EQ(dir.read("out.gcode"), kMoved);
  EXPECT_EQ(dir.read("other name.gcode"), "old");
  struct stat info = statOf(dir.file("out.gcode"));
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNoGroup);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  ASSERT_EQ(::chown(dir.file("part.nc").c_str(), kNobody, kNoGroup), 0);
  ASSERT_EQ(::chmod(dir.file("part.nc").c_str(), 0640), 0);
  EXPECT_EQ(runTool({"-q", "-w", "-t", "x:1", "part.nc"}, inDirectory(dir)).status, 0);
  EXPECT_EQ(dir.read("part.nc"), kMovedInPlace);
  info = statOf(dir.file("part.nc"));
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNoGroup);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // Run as nobody, in a folder anyone may write, over root's file.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(::chown(dir.file("out.gcode").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(dir.file("out.gcode").c_str(), 0640), 0);
  const ToolAnyoneMayRun copy;
  ToolRun asNobody = inDirectory(dir);
  asNobody.executable = copy.path();
  asNobody.userId = kNobody;
  asNobody.groupId = kNoGroup;
  const ToolResult result = runTool({"-q", "-t", "x:1", "-o", "out.gcode", "part.nc"}, asNobody);
  EXPECT_EQ(result.status, 0) << result.err;
  info = statOf(dir.file("out.gcode"));
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"other name.gcode", "out.gcode", "part.nc"}));
}

// Two slicers' post-processing steps on one file at once, each with its own edit: the second
// waits for the first and rewrites what it wrote, so both edits land. The same holds for -o
// onto a file another run writes.
TEST(Outputs, RunsOnOneFileAtOnceTakeTurns) {
  std::string job;
  std::string both;
  for (int i = 0; i < 50000; ++i) {
    job += "G1 X" + std::to_string(i) + " Y1\n";
    both += "G1 X" + std::to_string(i + 1) + " Y2\n";
  }
  const auto waitFor = [](int pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(trial);
    ScratchDirectory dir;
    dir.write("job.gcode", job);
    const int first = startToolQuietly({"-w", "-t", "x:1", "job.gcode"}, inDirectory(dir));
    const int second = startToolQuietly({"-w", "-t", "y:1", "job.gcode"}, inDirectory(dir));
    EXPECT_EQ(waitFor(first), 0);
    EXPECT_EQ(waitFor(second), 0);
    EXPECT_TRUE(dir.read("job.gcode") == both) << dir.read("job.gcode").substr(0, 40);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"job.gcode"});

    // -o onto the file an in-place run is rewriting takes its turn too: either replaces what
    // the other wrote, the in-place run moving -o's result again when it comes second.
    dir.write("other.nc", "G1 X7\n");
    const int inPlace = startToolQuietly({"-w", "-t", "x:1", "job.gcode"}, inDirectory(dir));
    const int onto =
        startToolQuietly({"-q", "-t", "x:1", "-o", "job.gcode", "other.nc"}, inDirectory(dir));
    EXPECT_EQ(waitFor(inPlace), 0);
    EXPECT_EQ(waitFor(onto), 0);
    const std::string last = dir.read("job.gcode");
    EXPECT_TRUE(last == "G1 X8 \nG1 X0 Y0" || last == "G1 X9 \nG1 X1 Y0") << last.substr(0, 40);
  }
}

// SIGKILL, which no handler sees, at moments spread over a run: the target is the old file or
// the whole new one, and nothing stands beside it, where files without a name are made.
TEST(Outputs, AKilledRunLeavesTheOldFileOrTheWholeNewOne) {
  ScratchDirectory probe;
  const int unnamed = systemFileCalls().openUnnamed(probe.path().c_str(), 0600);
  if (unnamed < 0) GTEST_SKIP() << "no files without a name here";
  ::close(unnamed);
  std::string job;
  std::string moved;
  for (int i = 0; i < 100000; ++i) {
    job += "G1 X" + std::to_string(i) + " Y1\n";
    moved += "G1 X" + std::to_string(i + 1) + " Y1\n";
  }
  const auto started = std::chrono::steady_clock::now();
  probe.write("job.gcode", job);
  ASSERT_EQ(runTool({"-q", "-w", "-t", "x:1", "job.gcode"}, inDirectory(probe)).status, 0);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(probe.read("job.gcode") == moved);
  constexpr int kTrials = 6;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    ScratchDirectory dir;
    dir.write("job.gcode", job);
    const int pid = startToolQuietly({"-w", "-t", "x:1", "job.gcode"}, inDirectory(dir));
    std::this_thread::sleep_for(took * trial / (kTrials - 1));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string after = dir.read("job.gcode");
    EXPECT_TRUE(after == job || after == moved) << after.size();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"job.gcode"});
  }
}

// A file the caller may not write is not rewritten in place, though the folder would let a
// rename replace it: refused before it is read, saying why.
TEST(Outputs, InPlaceRefusesAFileTheCallerMayNotWrite) {
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X1\n");
  ASSERT_EQ(::chmod(dir.file("part.nc").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ToolRun how = inDirectory(dir);
  const ToolAnyoneMayRun copy;
  if (::geteuid() == 0) {
    how.executable = copy.path();
    how.userId = 65534;
    how.groupId = 65534;
  }
  const ToolResult result = runTool({"-w", "-t", "x:1", "part.nc"}, how);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "pathwrangle: cannot write 'part.nc': Permission denied\n");
  EXPECT_EQ(dir.read("part.nc"), "G1 X1\n");
  EXPECT_EQ(statOf(dir.file("part.nc")).st_uid, ::geteuid());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
}

std::string realPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// A program that ignores the lock writes the file while it is rewritten in place: its file is
// left as it is, and the run fails saying so. The picture, a FIFO here, holds the run after it
// has read the file and before it puts the new one in place.
TEST(Outputs, AFileChangedUnderAnInPlaceRunIsLeftAsItIs) {
  ScratchDirectory dir;
  // Moves enough for a picture larger than a pipe holds: the run cannot finish writing it, and
  // so cannot come to the rename, before the file has changed.
  std::string job;
  for (int i = 0; i < 20000; ++i) {
    job +=
        "G1 X" + std::to_string(i * 7919 % 1009) + " Y" + std::to_string(i * 104729 % 997) + "\n";
  }
  dir.write("job.gcode", job);
  ASSERT_EQ(::mkfifo(dir.file("job.svg").c_str(), 0644), 0);
  int messages[2];
  ASSERT_EQ(::pipe(messages), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(messages[1], STDERR_FILENO);
    ::execl(PATHWRANGLE_BINARY, PATHWRANGLE_BINARY, "-q", "-w", "-t", "x:1", "-g",
            dir.file("job.svg").c_str(), dir.file("job.gcode").c_str(), nullptr);
    std::_Exit(127);
  }
  // Opened once the run has read the file and writes its picture.
  const int picture = ::open(dir.file("job.svg").c_str(), O_RDONLY);
  ASSERT_GE(picture, 0);
  dir.write("job.gcode", "G1 X5 Y5 ; saved by an editor\n");
  char buffer[65536];
  while (::read(picture, buffer, sizeof buffer) > 0) {
  }
  ::close(picture);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(messages[1]);
  std::string said;
  for (ssize_t got; (got = ::read(messages[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(messages[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(said, kSaveFailed + "pathwrangle: cannot replace '" +
                      realPathOf(dir.file("job.gcode")) +
                      "': it changed while it was being rewritten, so it is left as it is\n");
  EXPECT_EQ(dir.read("job.gcode"), "G1 X5 Y5 ; saved by an editor\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"job.gcode", "job.svg"}));
}

// As a slicer starts a post-processing script: the line through the shell, the file's path
// appended as $0. A failure shows on standard error, the only stream the slicer shows, with
// the file and the system's reason; the file stays as it was.
TEST(Outputs, AFailedInPlaceRewriteSaysWhyWhereTheSlicerLooks) {
  ScratchDirectory dir;
  std::string job;
  for (int i = 0; i < 5000; ++i) job += "G1 X" + std::to_string(i) + " Y1\n";
  dir.write("my job.gcode", job);
  const std::string path = dir.file("my job.gcode");
  ToolRun shell = inDirectory(dir);
  shell.executable = "/bin/sh";
  const std::string tool = PATHWRANGLE_BINARY;

  // A file size limit of one block fails the writing even for root.
  const ToolResult tooLarge =
      runTool({"-c", "ulimit -f 1; exec " + tool + " -c -w -t x:1 \"$0\"", path}, shell);
  EXPECT_EQ(tooLarge.status, 1);
  EXPECT_EQ(tooLarge.out, "");
  EXPECT_EQ(tooLarge.err, kDefaultScale + kSaveFailed + "pathwrangle: cannot write '" +
                              realPathOf(path) + "': File too large\n");
  EXPECT_EQ(dir.read("my job.gcode"), job);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"my job.gcode"});

  if (::geteuid() != 0) return;
  // One who is not root, in a folder they may not write: no temporary file can be made.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  shell.userId = 65534;
  shell.groupId = 65534;
  const ToolAnyoneMayRun copy;
  const ToolResult denied =
      runTool({"-c", "exec " + copy.path() + " -q -c -w -t x:1 \"$0\"", path}, shell);
  EXPECT_EQ(denied.status, 1);
  EXPECT_EQ(denied.out, "");
  EXPECT_EQ(denied.err, kSaveFailed + "pathwrangle: cannot create a temporary file beside '" +
                            realPathOf(path) + "': Permission denied\n");
  EXPECT_EQ(dir.read("my job.gcode"), job);
}

// Under -w the status is 0 exactly when the file was rewritten: what cannot be printed does
// not change it; and what cannot be rewritten is refused before it is opened.
TEST(Outputs, InPlaceStatusTellsWhetherTheFileWasRewritten) {
  ScratchDirectory dir;
  ToolRun shell = inDirectory(dir);
  shell.executable = "/bin/sh";
  const std::string tool = PATHWRANGLE_BINARY;
  for (const char* redirect : {">&-", "2>&-", ">/dev/full 2>/dev/full"}) {
    SCOPED_TRACE(redirect);
    dir.write("part.nc", "G1 X1\n");
    const ToolResult result =
        runTool({"-c", "exec " + tool + " -j -w -t x:1 \"$0\" " + redirect, "part.nc"}, shell);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dir.read("part.nc"), kMovedInPlace);
  }
  // Without -w, a report that could not be printed fails the run, and says why where it can.
  for (const char* args : {"-j -t x:1 -o out.gcode part.nc", "-j part.nc", "part.nc"}) {
    SCOPED_TRACE(args);
    const ToolResult full = runTool({"-c", "exec " + tool + " " + args + " >/dev/full"}, shell);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("pathwrangle: cannot write standard output: No space left on device\n"),
              std::string::npos)
        << full.err;
  }

  // A FIFO that no one writes: refused at once rather than waited on.
  ASSERT_EQ(::mkfifo(dir.file("fifo.gcode").c_str(), 0644), 0);
  ToolRun limited = inDirectory(dir);
  limited.executable = "/usr/bin/timeout";
  const ToolResult fifo = runTool({"10", tool, "-w", "-t", "x:1", "fifo.gcode"}, limited);
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.err, "pathwrangle: " + std::string(messages::kInPlaceNeedsAFile) + "\n");
  EXPECT_EQ(typeAt(dir.file("fifo.gcode")), static_cast<mode_t>(S_IFIFO));
}

// A file name that is not UTF-8 reaches the JSON report with each bad byte as U+FFFD.
TEST(Outputs, AFileNameThatIsNotUtf8IsReportedWithReplacementCharacters) {
  ScratchDirectory dir;
  const std::string name = "bad\xff.nc";
  dir.write(name, "G1 X1\n");
  const ToolResult dump = runTool({"-j", name}, inDirectory(dir));
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(nlohmann::json::parse(dump.out)["file"], "bad\xEF\xBF\xBD.nc");

  const ToolResult rewritten = runTool({"-j", "-w", "-t", "x:1", name}, inDirectory(dir));
  ASSERT_EQ(rewritten.status, 0) << rewritten.err;
  EXPECT_EQ(dir.read(name), kMovedInPlace);
  const std::string shown = nlohmann::json::parse(rewritten.out)["file"];
  EXPECT_EQ(shown.substr(shown.size() - 9), "bad\xEF\xBF\xBD.nc");
}

// A value the offsets or the scale make too large for a float is refused, naming its line, and
// nothing is written; a value that was infinite as read stays as it was.
TEST(Outputs, AValueThatOverflowsIsRefusedNamingItsLine) {
  const std::string input = "G1 X1\nG1 X340000000000000000000000000000000000000\n";
  const std::string refusal = "pathwrangle: " + messages::notFiniteResult(2) + "\n";
  struct OverflowCase {
    const char* name;
    std::vector<std::string> args;
  };
  const OverflowCase cases[] = {
      {"scaled beside the input", {"-s", "150", "part.nc"}},
      {"translated to standard output", {"-t", "x:1e38", "-o", "-", "part.nc"}},
      {"rewritten in place", {"-w", "-s", "150", "part.nc"}},
      {"kept, to standard output", {"-k", "-t", "x:1e38", "-o", "-", "part.nc"}},
      {"kept and mirrored", {"-k", "-m", "x", "-t", "x:1e38", "-o", "-", "part.nc"}},
  };
  for (const OverflowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("part.nc", input);
    const ToolResult result = runTool(c.args, inDirectory(dir));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal);
    EXPECT_EQ(dir.read("part.nc"), input);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
  }
  // An object's outline is refused as a move is, kept or rendered.
  for (const char* keep : {"-q", "-k"}) {
    SCOPED_TRACE(keep);
    ScratchDirectory dir;
    dir.write("part.nc", "EXCLUDE_OBJECT_DEFINE NAME=a CENTER=3" + std::string(38, '0') + ",1\n");
    const ToolResult result =
        runTool({keep, "-t", "x:3e38", "-o", "-", "part.nc"}, inDirectory(dir));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "pathwrangle: " + messages::notFiniteResult(1) + "\n");
  }
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X1" + std::string(39, '0') + "\n");
  EXPECT_EQ(runTool({"-q", "-s", "150", "-o", "-", "part.nc"}, inDirectory(dir)).out,
            "G1 Xinf \nG1 X0 Y0");
}

}  // namespace
}  // namespace pathwrangle
