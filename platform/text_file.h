#pragma once

#include <string>

namespace pathwrangle {

/// Reads the whole file at `path` into `*text` as strict UTF-8, without a leading byte-order
/// mark. Works for anything that can be read to its end, a pipe or FIFO included. Returns false
/// and sets `*error` to a description (naming the path) when the file cannot be opened or read,
/// is a directory, or is not valid UTF-8.
bool readTextFile(const std::string& path, std::string* text, std::string* error);

}  // namespace pathwrangle
