/*
 * Finds the coordinates inside an EXCLUDE_OBJECT_DEFINE line and shifts them where they stand.
 * forEachPositionParameter reports each value as a range of offsets into the whole line, from left
 * to right. appendMovedObjectDefine relies on that order, since it copies the text between changed
 * numbers in one forward pass.
 */
#include "rewrite/object_areas.h"

#include "rewrite/in_place_line.h"

namespace pathwrangle {
namespace {

constexpr std::string_view kExcludeObjectDefine = "EXCLUDE_OBJECT_DEFINE";

bool equalIgnoringCase(std::string_view text, std::string_view upperCase) {
  if (text.size() != upperCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (c != upperCase[i]) return false;
  }
  return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// True when the parameter `word` (such as 'CENTER=1,2') holds positions.
bool holdsPositions(std::string_view word) {
  const std::size_t equals = word.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view key = word.substr(0, equals);
  return equalIgnoringCase(key, "CENTER") || equalIgnoringCase(key, "POLYGON");
}

}  // namespace

bool isExcludeObjectDefine(std::string_view piece) {
  std::size_t start = 0;
  while (start < piece.size() && isBlank(piece[start])) ++start;
  const std::string_view command = piece.substr(start, kExcludeObjectDefine.size());
  // A line too short for the command gives a shorter `command`, which fails the size test, so
  // `piece[after]` is read only when `after` is within the line.
  const std::size_t after = start + kExcludeObjectDefine.size();
  return equalIgnoringCase(command, kExcludeObjectDefine) &&
         (after == piece.size() || isBlank(piece[after]));
}

void forEachPositionParameter(std::string_view piece,
                              const std::function<void(std::size_t, std::size_t)>& each) {
  // Klipper reads the parameters as blank-separated KEY=VALUE words.
  for (std::size_t i = 0; i < piece.size();) {
    if (isBlank(piece[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < piece.size() && !isBlank(piece[end])) ++end;
    // The range starts just past the '=': 'CENTER=1,2' at the start of a line gives 7 and 10.
    if (holdsPositions(piece.substr(i, end - i))) each(piece.find('=', i) + 1, end);
    i = end;
  }
}

bool appendMovedObjectDefine(std::string_view piece, const WordEdits::Table& positions, bool inch,
                             std::string* out, bool* beyondFloat) {
  bool changed = false;
  std::size_t copied = 0;
  forEachPositionParameter(piece, [&](std::size_t from, std::size_t end) {
    // Cut at the value's end but not at its start, so a number's offsets are also offsets into
    // `piece`.
    const std::string_view value = piece.substr(0, end);
    unsigned char axis = 'X';
    for (std::size_t at = from; at < end;) {
      const WrittenNumber number = readWrittenNumber(value, at);
      if (number.start == number.end) {
        ++at;
        continue;
      }
      const std::size_t before = out->size();
      out->append(piece.substr(copied, number.start - copied));
      if (appendEditedNumber(number, axis, positions, inch, out, nullptr, beyondFloat)) {
        copied = number.end;
        changed = true;
      } else {
        // An unchanged number takes back the text just appended. `copied` stays put, so that text
        // goes out with the next change or the final append.
        out->resize(before);
      }
      axis = axis == 'X' ? 'Y' : 'X';
      at = number.end;
    }
  });
  out->append(piece.substr(copied));
  return changed;
}

}  // namespace pathwrangle
