/*
 * Answers questions about paths in two ways: by asking the file system, which follows symbolic
 * links, or purely on the text, where nothing needs to exist.
 */
#include "platform/path.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace pathwrangle {

bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first {};
  struct stat second {};
  // An inode number is unique only within its device, so both must match. Two different names that
  // both lead nowhere are not the same file.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string resolvedPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, hence the free.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

std::string lastPathComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingPathExtension(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = path.rfind('.');
  // The last dot may belong to a folder: in 'a.b/part' the dot is at 1 and the name starts at 4,
  // so nothing is cut.
  if (dot == std::string_view::npos || dot <= nameStart) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string appendingPathExtension(std::string_view path, std::string_view extension) {
  std::string result(path);
  result += '.';
  result += extension;
  return result;
}

}  // namespace pathwrangle
