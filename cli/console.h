#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace pathwrangle {

/// Where the lines a run shows its user go: notices, warnings and success lines (none of
/// them with -q), errors, and report lines. They go to standard output, or all to standard
/// error while standard output holds the rewritten G-code.
class Console {
 public:
  Console(bool quiet, bool toStandardError)
      : quiet_(quiet), stream_(toStandardError ? stderr : stdout) {}

  /// A notice, warning or success line; nothing with -q.
  void notice(std::string_view line) const;
  /// A line that reports a failure: printed whatever -q says.
  void error(std::string_view line) const;
  /// Text of a report, printed as it is whatever -q says.
  void report(std::string_view text) const;
  /// Why the first report that could not be written in full failed (an errno value), or 0.
  static int reportFailure();

 private:
  bool quiet_;
  std::FILE* stream_;
};

}  // namespace pathwrangle
