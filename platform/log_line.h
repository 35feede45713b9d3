#pragma once

#include <cstdio>
#include <string_view>

namespace pathwrangle {

/// Writes one line to `stream` (standard error by default) behind a local time-stamp and the
/// process prefix: 'YYYY-MM-DD HH:MM:SS.mmm program[pid] message'.
void logLine(std::string_view program, std::string_view message, std::FILE* stream = stderr);

}  // namespace pathwrangle
