/*
 * Moves areas that a line states as numbers, object outlines and the M555 rectangle, through a
 * PlaneMap. The two append functions apply the table's edits first and the map second, then put
 * the results back into the text. mapPrintAreaRecord does the mapping alone, on words already
 * edited. Both M555 paths share mapPrintArea, and the text paths share `rewrite`, which must be
 * given numbers in the order they stand in the line.
 */
#include "rewrite/plane_areas.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/code_line.h"
#include "rewrite/in_place_line.h"
#include "rewrite/object_areas.h"

namespace pathwrangle {
namespace {

// Where `number` stood, rewritten as `value` unless it keeps its value; `*beyond` is set when
// the value leaves the range of a float.
void rewrite(std::string_view piece, const WrittenNumber& number, double value, bool inch,
             std::size_t* copied, std::string* out, bool* beyond) {
  // Compared with the number as written, so an unchanged one keeps its spelling; its text is
  // copied along with whatever is copied next.
  if (value == valueOf(number)) return;
  if (leavesFloatRange(valueOf(number), value)) *beyond = true;
  out->append(piece.substr(*copied, number.start - *copied));
  appendRewrittenNumber(value, number, fewestDecimals(inch), out);
  *copied = number.end;
}

}  // namespace

bool appendMappedObjectDefine(std::string_view piece, const WordEdits::Table& positions,
                              const PlaneMap& map, bool inch, std::string* out) {
  bool beyond = false;
  // Shared by all the parameters of the line: the text before this offset is already in `*out`, as
  // written or rewritten.
  std::size_t copied = 0;
  forEachPositionParameter(piece, [&](std::size_t from, std::size_t end) {
    const std::string_view value = piece.substr(0, end);
    // The numbers come in x,y pairs; a lone x at the end is moved but not mapped.
    std::array<WrittenNumber, 2> pair;
    int held = 0;
    for (std::size_t at = from; at < end;) {
      const WrittenNumber number = readWrittenNumber(value, at);
      if (number.start == number.end) {
        ++at;
        continue;
      }
      pair[static_cast<std::size_t>(held++)] = number;
      at = number.end;
      // A point can be mapped only with both coordinates, so x waits in `pair[0]` until y is read.
      if (held < 2) continue;
      held = 0;
      const auto mapped = map.point(positions.editedExactly('X', valueOf(pair[0])),
                                    positions.editedExactly('Y', valueOf(pair[1])), inch);
      rewrite(piece, pair[0], mapped[0], inch, &copied, out, &beyond);
      rewrite(piece, pair[1], mapped[1], inch, &copied, out, &beyond);
    }
    if (held == 1) {
      rewrite(piece, pair[0], positions.editedExactly('X', valueOf(pair[0])), inch, &copied, out,
              &beyond);
    }
  });
  out->append(piece.substr(copied));
  return beyond;
}

// Adding 0.0 to the results turns a negative zero into a plain one.
bool mapPrintArea(const PlaneMap& map, bool inch, double* x, double* y, double* w, double* h) {
  double low[2] = {INFINITY, INFINITY};
  double high[2] = {-INFINITY, -INFINITY};
  // All four corners are mapped, since a turn can make a different one the lowest. With a map
  // taking (x, y) to (-y, x), X0 Y0 W10 H20 has corners from -20 to 0 in X and from 0 to 10 in Y,
  // and becomes X-20 Y0 W20 H10.
  for (const double cx : {*x, *x + *w}) {
    for (const double cy : {*y, *y + *h}) {
      const auto corner = map.point(cx, cy, inch);
      for (int k = 0; k < 2; ++k) {
        low[k] = std::min(low[k], corner[static_cast<std::size_t>(k)]);
        high[k] = std::max(high[k], corner[static_cast<std::size_t>(k)]);
      }
    }
  }
  *x = low[0] + 0.0;
  *y = low[1] + 0.0;
  *w = high[0] - low[0] + 0.0;
  *h = high[1] - low[1] + 0.0;
  return true;
}

void mapPrintAreaRecord(const PlaneMap& map, bool inch, GCodeArray* record) {
  constexpr char kLetters[] = "XYWH";
  std::array<GCode*, 4> words{};
  const auto count = static_cast<std::int32_t>(record->count());
  for (std::int32_t j = 0; j < count; ++j) {
    GCode& word = record->pairAt(j);
    for (std::size_t k = 0; k < 4; ++k) {
      // When a letter is repeated, the last word with it is the one read and set; the earlier ones
      // stay as they are.
      if (word.letter().size() == 1 && word.letter()[0] == kLetters[k]) words[k] = &word;
    }
  }
  if (std::find(words.begin(), words.end(), nullptr) != words.end()) return;
  std::array<double, 4> v{};
  for (std::size_t k = 0; k < 4; ++k) v[k] = words[k]->value();
  mapPrintArea(map, inch, &v[0], &v[1], &v[2], &v[3]);
  for (std::size_t k = 0; k < 4; ++k) words[k]->setValue(static_cast<float>(v[k]));
}

bool appendMappedPrintArea(std::string_view piece, const WordEdits::Table& table,
                           const PlaneMap& map, bool inch, std::string* out) {
  PlacedWords placed;
  placeWords(piece, false, &placed);
  constexpr char kLetters[] = "XYWH";
  std::array<const PlacedWord*, 4> words{};
  for (const PlacedWord& word : placed.words) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (word.letter == kLetters[k] && word.number.readable) words[k] = &word;
    }
  }
  // Without a full rectangle there is nothing to map, but the table's edits still apply, so the
  // line takes the ordinary in-place path.
  if (std::find(words.begin(), words.end(), nullptr) != words.end()) {
    return appendInPlace(piece, placed, table, inch, out).beyondFloat;
  }
  std::array<double, 4> v{};
  for (std::size_t k = 0; k < 4; ++k) {
    v[k] = table.editedExactly(static_cast<unsigned char>(kLetters[k]), valueOf(words[k]->number));
  }
  mapPrintArea(map, inch, &v[0], &v[1], &v[2], &v[3]);
  // The four words in the order they stand.
  std::array<std::size_t, 4> order{0, 1, 2, 3};
  // `rewrite` copies the text from `copied` up to the number, so it cannot go backwards. For `M555
  // W5 X1 H4 Y2` the order becomes 2, 0, 3, 1.
  std::sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
    return words[l]->number.start < words[r]->number.start;
  });
  std::size_t copied = 0;
  bool beyond = false;
  for (const std::size_t k : order) {
    rewrite(piece, words[k]->number, v[k], inch, &copied, out, &beyond);
  }
  out->append(piece.substr(copied));
  return beyond;
}

}  // namespace pathwrangle
