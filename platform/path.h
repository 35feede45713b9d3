#pragma once

#include <string>
#include <string_view>

namespace pathwrangle {

/// The part of `path` after its last '/' (all of it when there is none).
std::string lastPathComponent(std::string_view path);

/// `path` without the extension of its last component: 'dir/part.nc' gives 'dir/part' and
/// 'a.b.nc' gives 'a.b'. A name with no dot, or whose only dot is its first character
/// ('.nc'), has no extension and is returned unchanged.
std::string deletingPathExtension(std::string_view path);

/// `path` with every symbolic link resolved, or `path` itself when it cannot be resolved.
std::string resolvedPath(const std::string& path);

/// True when `a` and `b` name the same existing file (through links too), or are the same text.
bool sameFile(const std::string& a, const std::string& b);

/// `path` followed by a '.' and `extension`.
std::string appendingPathExtension(std::string_view path, std::string_view extension);

}  // namespace pathwrangle
