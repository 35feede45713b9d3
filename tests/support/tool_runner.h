#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pathwrangle::testing {

/// What one run of the built tool gave.
struct ToolResult {
  int status = -1;  ///< the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

/// How to start the tool.
struct ToolRun {
  std::string workingDirectory = ".";
  std::string argv0 = PATHWRANGLE_BINARY;
  /// A file-size limit in bytes for the run (RLIMIT_FSIZE), or -1 for none.
  long long fileSizeLimit = -1;
  /// What the run reads on standard input, through a pipe; /dev/null when empty.
  std::optional<std::string> standardInput;
  /// The program to run instead of the tool, such as /bin/sh; argv[0] is then this path.
  std::string executable = PATHWRANGLE_BINARY;
  /// The user and group to run as (a test run by root only), or -1 to stay as the tests run.
  long long userId = -1;
  long long groupId = -1;
  /// Variables set in the run's environment, over those the tests have.
  std::vector<std::pair<std::string, std::string>> environment;
};

/// Runs the built tool with `args` after argv[0] and waits for it to end.
ToolResult runTool(const std::vector<std::string>& args, const ToolRun& how = {});

/// Starts the built tool with `args`, its output discarded, and returns its process id.
int startToolQuietly(const std::vector<std::string>& args, const ToolRun& how = {});

/// A fresh directory under the system's temporary directory, removed with all it holds.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  /// The names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

/// How to start the tool in `dir`.
ToolRun inDirectory(const ScratchDirectory& dir);

/// The files of the shared corpus of real G-code (name and content), or none when the corpus
/// is not beside the source tree.
struct CorpusFile {
  std::string name;
  std::string content;
};
std::vector<CorpusFile> corpusFiles();

}  // namespace pathwrangle::testing
