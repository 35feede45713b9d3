/*
 * Runs the tool under test as a child process and collects its exit status and output. runTool and
 * startToolQuietly both fork and let becomeTool turn the child into the program; the first waits
 * for the end, while the second returns the process id at once and leaves the waiting to its
 * caller. ScratchDirectory gives a test files of its own that go away with the object, inDirectory
 * aims a run at it, and corpusFiles loads the shared samples.
 */
#include "tests/support/tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace pathwrangle::testing {

namespace {

// In the child: enters the working directory, sets the limits and becomes the tool.
[[noreturn]] void becomeTool(const std::vector<std::string>& args, const ToolRun& how) {
  // The child leaves by _exit, which skips the exit handlers and buffered output inherited from
  // the test process. The status tells the failed step: 126 the directory, 125 the user or group,
  // 127 the start of the program.
  if (::chdir(how.workingDirectory.c_str()) != 0) ::_exit(126);
  if (how.fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(how.fileSizeLimit),
                       static_cast<rlim_t>(how.fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Groups are changed before the user, because a process that has given up root may no longer
  // change them.
  if (how.groupId >= 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(how.groupId)) != 0)) {
    ::_exit(125);
  }
  if (how.userId >= 0 && ::setuid(static_cast<uid_t>(how.userId)) != 0) ::_exit(125);
  for (const auto& [name, value] : how.environment) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  // The chosen argv0 applies only to the tool itself; any other program gets its own path as its
  // name.
  const std::string& argv0 = how.executable == PATHWRANGLE_BINARY ? how.argv0 : how.executable;
  // execv wants non-const pointers but does not write to the strings, which live in `args` and
  // `how` until the call.
  argv.push_back(const_cast<char*>(argv0.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(how.executable.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

ToolResult runTool(const std::vector<std::string>& args, const ToolRun& how) {
  int outPipe[2];
  int errPipe[2];
  int inPipe[2] = {-1, -1};
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  if (how.standardInput && ::pipe(inPipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[0]);
    ::close(errPipe[1]);
    if (how.standardInput) {
      ::dup2(inPipe[0], STDIN_FILENO);
      ::close(inPipe[0]);
      ::close(inPipe[1]);
    } else {
      // Without given input the tool reads an immediate end of file and cannot wait on the
      // terminal of the test.
      const int devNull = ::open("/dev/null", O_RDONLY);
      ::dup2(devNull, STDIN_FILENO);
    }
    becomeTool(args, how);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The input is written from a thread of its own: if the tool filled an output pipe while this
  // side was still writing, each would wait for the other.
  std::thread feeder;
  if (how.standardInput) {
    ::close(inPipe[0]);
    // A tool that stops reading early closes the pipe: the writes then fail, not kill us.
    ::signal(SIGPIPE, SIG_IGN);
    // `text` refers into `how`, which stays alive because the thread is joined before runTool
    // returns.
    feeder = std::thread([fd = inPipe[1], &text = *how.standardInput] {
      for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        // write may take only a part, so the loop goes on from there. Closing the pipe afterwards
        // tells the tool that its input has ended.
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }
  ToolResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // A signal can interrupt poll; the wait is then simply repeated.
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // revents also reports a hang-up, which was not asked for; the read then returns 0 and
      // closes that stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        // poll passes over entries with a negative descriptor, so the other stream can be read on
        // alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (feeder.joinable()) feeder.join();
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  // A tool killed by a signal gets 128 plus its number, as in a shell: signal 9 gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

int startToolQuietly(const std::vector<std::string>& args, const ToolRun& how) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Opened for reading and writing, one descriptor serves all three standard streams.
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    becomeTool(args, how);
  }
  return child;
}

ScratchDirectory::ScratchDirectory() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six X in place, so the path has to be a writable string, and `pattern`
  // holds the real name afterwards.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pathwrangle-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // The error code keeps remove_all from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name, const std::string& content) const {
  std::ofstream stream(file(name), std::ios::binary | std::ios::trunc);
  stream << content;
  if (!stream) throw std::runtime_error("cannot write " + file(name));
}

std::string ScratchDirectory::read(const std::string& name) const {
  std::ifstream stream(file(name), std::ios::binary);
  if (!stream) throw std::runtime_error("cannot read " + file(name));
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

bool ScratchDirectory::exists(const std::string& name) const {
  struct stat info {};
  // lstat looks at the link itself, so a symbolic link whose target is gone still exists here.
  return ::lstat(file(name).c_str(), &info) == 0;
}

std::vector<std::string> ScratchDirectory::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory is listed in no fixed order; sorting lets tests compare with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

ToolRun inDirectory(const ScratchDirectory& dir) {
  ToolRun how;
  how.workingDirectory = dir.path();
  return how;
}

std::vector<CorpusFile> corpusFiles() {
  const std::filesystem::path corpus =
      std::filesystem::path(PATHWRANGLE_SOURCE_DIR) / ".." / "shared" / "corpus";
  std::vector<CorpusFile> files;
  // A missing corpus gives an empty list, not an error, and the caller can skip its test.
  if (!std::filesystem::is_directory(corpus)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().filename() == "SOURCES.md") continue;
    std::ifstream source(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << source.rdbuf();
    files.push_back({entry.path().filename().string(), content.str()});
  }
  std::sort(files.begin(), files.end(),
            [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
  return files;
}

}  // namespace pathwrangle::testing
