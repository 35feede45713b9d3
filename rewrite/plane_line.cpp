#include "rewrite/plane_line.h"

#include <cmath>

#include "model/code_line.h"

namespace pathwrangle {
namespace {

// Indexed by slot: the letter at k must be the one slotOf turns into k, because an added word is
// written as `kLetters[k]`.
constexpr char kLetters[] = "XYIJPQ";

// The slot of `letter` among the mapped words, or -1.
int slotOf(unsigned char letter) {
  switch (letter) {
    case 'X':
      return PlaneWords::kX;
    case 'Y':
      return PlaneWords::kY;
    case 'I':
      return PlaneWords::kI;
    case 'J':
      return PlaneWords::kJ;
    case 'P':
      return PlaneWords::kP;
    case 'Q':
      return PlaneWords::kQ;
    default:
      return -1;
  }
}

// The slot that goes with `slot`: X with Y, I with J, P with Q.
int partnerOf(int slot) { return slot ^ 1; }

// True when the word's slot is one the line's role maps: P and Q only on a spline.
bool mapsSlot(const LineRole& role, int slot) {
  // Relies on P and Q having the highest slots; -1 stands for a letter with no slot.
  return slot >= 0 && (slot < PlaneWords::kP || role.spline);
}

// A RepRap checksum: the XOR of every byte before the '*'.
unsigned checksumOf(std::string_view line) {
  // `G1` gives 0x47 ^ 0x31 = 0x76, which is written as *118.
  unsigned sum = 0;
  for (const char c : line) sum ^= static_cast<unsigned char>(c);
  return sum & 0xFF;
}

// True when the line names G2 or G3, whose word a mirror may swap.
bool namesArc(const LineFacts& facts) {
  return facts.motion == static_cast<std::int8_t>(Motion::kArcCw) ||
         facts.motion == static_cast<std::int8_t>(Motion::kArcCcw);
}

// True when the G word `code`, on a line of `role` whose words gave `facts`, is one the map
// swaps for its mirror image.
bool swapsCode(double code, const LineFacts& facts, const PlaneFollower& follower,
               const LineRole& role) {
  const auto written = static_cast<float>(code);
  // A code that mirroredGCode returns unchanged has no mirror image and stays.
  if (!(mirroredGCode(written) != written)) return false;
  // The two swaps are decided separately: 2 and 3 need an arc motion and swapsArcWords, while any
  // other mirrored code, such as 41, needs `facts.compensation` and swapsSideWords.
  if (written == 2.0f || written == 3.0f) {
    return namesArc(facts) && follower.swapsArcWords(role);
  }
  return facts.compensation && follower.swapsSideWords(role);
}

// Where the units digit of the G word `number` of `piece` stands: the digit before the point,
// or the last one (G02, G2.0, G41.1).
std::size_t unitsDigit(std::string_view piece, const WrittenNumber& number) {
  // In `G41.1` the point is at 3, so the digit is at 2; in `G02` the number ends at 3, so the
  // digit is again at 2.
  if (number.point) return piece.find('.', number.start) - 1;
  return number.end - 1;
}

// The units digit the G word `number` has once mirrored.
char mirroredDigit(const WrittenNumber& number) {
  // The cast drops any fraction, so 42 and 42.1 both give '2'; the digits around the units digit
  // stay as written in the text.
  const auto whole = static_cast<int>(mirroredGCode(static_cast<float>(valueOf(number))));
  return static_cast<char>('0' + whole % 10);
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Reads the words of the plain line `piece` as placeWords does, but only those `wanted` says:
// the number of any other word is not read, and is skipped as the text between words.
template <typename Wanted>
void placeWantedWords(std::string_view piece, Wanted wanted, PlacedWords* placed) {
  placed->words.clear();
  placed->checksum = std::string_view::npos;
  std::size_t i = 0;
  while (i < piece.size()) {
    const char c = piece[i];
    if (c == ';') break;
    if (c == '(') {
      const std::size_t close = piece.find(')', i + 1);
      // An unclosed '(' ends the reading, as ';' does; words found before it are kept.
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    if (isAsciiLetter(c)) {
      // Clearing bit 0x20 makes the letter upper case: 'g' (0x67) becomes 'G' (0x47).
      const auto letter = static_cast<unsigned char>(c & ~0x20);
      // Stepping over the letter alone is enough, because its digits, sign and point then pass one
      // by one through the last `++i`.
      if (!wanted(letter)) {
        ++i;
        continue;
      }
      placed->words.push_back(PlacedWord{letter, false, readWrittenNumber(piece, i + 1)});
      // A letter without a number may give an end no further than `i`; moving on by one keeps the
      // loop from standing still.
      i = placed->words.back().number.end > i ? placed->words.back().number.end : i + 1;
      continue;
    }
    // A '*' counts as a checksum only with a digit right after it; if there are several, the last
    // is remembered.
    if (c == '*' && i + 1 < piece.size() && piece[i + 1] >= '0' && piece[i + 1] <= '9') {
      placed->checksum = i;
      ++i;
      while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i;
      continue;
    }
    ++i;
  }
}

}  // namespace

void PlaneLines::takeRecordWords(const LineRole& role, const GCodeArray& record,
                                 PlaneWords* words) {
  const auto count = static_cast<std::int32_t>(record.count());
  for (std::int32_t j = 0; j < count; ++j) {
    const GCode& word = record.pairAt(j);
    if (word.letter().size() != 1) continue;
    const auto letter = static_cast<unsigned char>(word.letter()[0]);
    // L has no slot, so it is taken here, whatever the role; the slot test below then passes over
    // it.
    if (letter == 'L') words->repeats = word.value();
    const int slot = slotOf(letter);
    if (!mapsSlot(role, slot)) continue;
    // A repeated letter overwrites the slot, so the last word counts.
    words->has[slot] = true;
    words->value[slot] = word.value();
  }
}

void PlaneLines::followRecord(const LineRole& role, const LineFacts& facts,
                              const GCodeArray& record) {
  PlaneWords words;
  takeRecordWords(role, record, &words);
  // The changes the follower leaves in `words` are dropped: the call is made for `follower_`
  // alone, and the record stays as it is.
  follower_.line(role, facts, &words);
}

void PlaneLines::placeNeededWords(std::string_view piece, const LineRole& role,
                                  const WordEdits::Table& table, bool swaps) {
  placeWantedWords(
      piece,
      [&](unsigned char letter) {
        // G is read only when it may be swapped, and L for its repeat count. A letter refused here
        // never reaches `placed_`, so its text is copied as written.
        return table.changes[letter] || letter == 'L' || (swaps && letter == 'G') ||
               mapsSlot(role, slotOf(letter));
      },
      &placed_);
}

void PlaneLines::takePlacedWords(const LineRole& role, const WordEdits::Table& table,
                                 PlaneWords* words, std::array<double, 6>* original,
                                 std::array<std::int32_t, 6>* last) const {
  const auto count = static_cast<std::int32_t>(placed_.words.size());
  for (std::int32_t j = 0; j < count; ++j) {
    const PlacedWord& word = placed_.words[static_cast<std::size_t>(j)];
    if (word.letter == 'L') words->repeats = valueOf(word.number);
    const int slot = slotOf(word.letter);
    if (!mapsSlot(role, slot) || !word.number.readable) continue;
    // Two values are kept for each slot: the number as written, which later tells whether the text
    // must change, and the number after the table's edit, which is what gets mapped.
    const double value = valueOf(word.number);
    words->has[slot] = true;
    (*original)[slot] = value;
    words->value[slot] = table.editedExactly(word.letter, value);
    (*last)[static_cast<std::size_t>(slot)] = j;
  }
}

void PlaneLines::follow(std::string_view piece, const LineRole& role, const LineFacts& facts,
                        const WordEdits::Table& table) {
  // No G word is asked for, since this path writes nothing.
  placeNeededWords(piece, role, table, false);
  PlaneWords words;
  std::array<double, 6> original{};
  std::array<std::int32_t, 6> last{};
  takePlacedWords(role, table, &words, &original, &last);
  follower_.line(role, facts, &words);
}

PlaneFollower::Step PlaneLines::mapRecord(const LineRole& role, const LineFacts& facts,
                                          GCodeArray* record) {
  PlaneWords words;
  const auto count = static_cast<std::int32_t>(record->count());
  takeRecordWords(role, *record, &words);
  const PlaneFollower::Step step = follower_.line(role, facts, &words);
  // On any other step the record is left untouched.
  if (step != PlaneFollower::Step::kMapped) return step;
  bool adds = false;
  // The map can change a coordinate the line does not state: after a turn, a move in X alone may
  // need a Y as well.
  for (int k = 0; k < 6; ++k) adds = adds || (words.changed[k] && !words.has[k]);
  for (std::int32_t j = 0; j < count; ++j) {
    GCode& word = record->pairAt(j);
    if (word.letter().size() != 1) continue;
    const auto letter = static_cast<unsigned char>(word.letter()[0]);
    if (letter == 'G' && swapsCode(word.value(), facts, follower_, role)) {
      word.setValue(mirroredGCode(word.value()));
      continue;
    }
    const int slot = slotOf(letter);
    if (mapsSlot(role, slot) && words.changed[slot]) {
      // Adding 0.0f turns a negative zero into a plain one.
      word.setValue(static_cast<float>(words.value[slot]) + 0.0f);
    }
  }
  if (!adds) return step;
  // The added word goes right after the last word of its partner.
  words_.assign(&record->pairAt(0), &record->pairAt(0) + count);
  // -1 matches no index, so a missing word whose partner is missing too is not added.
  std::array<std::int32_t, 6> last{-1, -1, -1, -1, -1, -1};
  for (std::int32_t j = 0; j < count; ++j) {
    const std::string& letter = words_[static_cast<std::size_t>(j)].letter();
    if (letter.size() != 1) continue;
    const int slot = slotOf(static_cast<unsigned char>(letter[0]));
    if (mapsSlot(role, slot)) last[static_cast<std::size_t>(slot)] = j;
  }
  // The record is rebuilt from the copy in `words_`, because the added words belong between
  // existing ones. In `G1 X10 F600` with a Y to add, X is at index 1, so Y follows it and F600
  // comes last.
  record->clear();
  for (std::int32_t j = 0; j < count; ++j) {
    const GCode& word = words_[static_cast<std::size_t>(j)];
    record->addCodeFor(word.letter(), word.value());
    for (int k = 0; k < 6; ++k) {
      if (words.changed[k] && !words.has[k] && last[static_cast<std::size_t>(partnerOf(k))] == j) {
        record->addCodeFor(std::string_view(&kLetters[k], 1),
                           static_cast<float>(words.value[k]) + 0.0f);
      }
    }
  }
  return step;
}

PlaneFollower::Step PlaneLines::appendInPlace(std::string_view piece, const LineRole& role,
                                              const LineFacts& facts, const WordEdits::Table& table,
                                              bool inch, std::string* out, InPlaceResult* result) {
  // Settled before the words are placed, so that G words are read only when one may change.
  const bool swaps = (namesArc(facts) && follower_.swapsArcWords(role)) ||
                     (facts.compensation && follower_.swapsSideWords(role));
  placeNeededWords(piece, role, table, swaps);
  PlaneWords words;
  std::array<double, 6> original{};
  std::array<std::int32_t, 6> last{-1, -1, -1, -1, -1, -1};
  const auto count = static_cast<std::int32_t>(placed_.words.size());
  takePlacedWords(role, table, &words, &original, &last);
  const PlaneFollower::Step step = follower_.line(role, facts, &words);
  // Nothing has been appended to `*out` yet, and `*result` is untouched.
  if (step != PlaneFollower::Step::kMapped) return step;
  bool adds = false;
  for (int k = 0; k < 6; ++k) adds = adds || (words.changed[k] && !words.has[k]);
  // `*out` may already hold earlier text; the checksum must cover this line only.
  const std::size_t lineStart = out->size();
  std::size_t copied = 0;
  bool changed = false;
  for (std::int32_t j = 0; j < count; ++j) {
    const PlacedWord& word = placed_.words[static_cast<std::size_t>(j)];
    const WrittenNumber& number = word.number;
    const int slot = slotOf(word.letter);
    // An L read only for its repeat count drops out here, unless the table changes it.
    if (slot < 0 && !table.changes[word.letter] && !(swaps && word.letter == 'G')) continue;
    if (swaps && word.letter == 'G' && number.readable &&
        swapsCode(valueOf(number), facts, follower_, role)) {
      // G02 becomes G03, G2.0 G3.0, G41.1 G42.1.
      const std::size_t digit = unitsDigit(piece, number);
      out->append(piece.substr(copied, digit - copied));
      out->push_back(mirroredDigit(number));
      copied = digit + 1;
      changed = true;
    } else if (mapsSlot(role, slot) && words.changed[slot] && words.has[slot]) {
      const double value = words.value[slot];
      // `value` already includes the table's edit, so a mapped word must not go through the table
      // branch below as well.
      if (!(value == original[slot])) {
        result->beyondFloat |= leavesFloatRange(original[slot], value);
        out->append(piece.substr(copied, number.start - copied));
        appendRewrittenNumber(value, number, fewestDecimals(inch), out);
        copied = number.end;
        changed = true;
      }
      // The warning looks at the written value plus the table's amount, not at the mapped value,
      // whose sign the map may turn: 5 with an amount of -10 counts even if it is mapped to 5.
      if (table.edits[word.letter].warns && original[slot] + table.exactAmount[word.letter] < 0.0) {
        ++result->negativeDirectionalValues;
      }
    } else if (!word.parametric && table.changes[word.letter]) {
      const std::size_t before = out->size();
      out->append(piece.substr(copied, number.start - copied));
      bool negative = false;
      bool beyondFloat = false;
      const bool warns = table.edits[word.letter].warns;
      if (appendEditedNumber(number, word.letter, table, inch, out, warns ? &negative : nullptr,
                             &beyondFloat)) {
        copied = number.end;
        changed = true;
      } else {
        // Takes back the text appended for the trial; `copied` has not moved, so it will be copied
        // later.
        out->resize(before);
      }
      result->negativeDirectionalValues += negative;
      result->beyondFloat |= beyondFloat;
    }
    // A word the line lacks goes right after its partner's last word.
    for (int k = 0; adds && k < 6; ++k) {
      if (!words.changed[k] || words.has[k] || last[static_cast<std::size_t>(partnerOf(k))] != j) {
        continue;
      }
      // If the partner was just rewritten, `copied` is already at its end and this appends
      // nothing; otherwise it brings over the partner as written.
      out->append(piece.substr(copied, number.end - copied));
      copied = number.end;
      std::size_t letterAt = number.start;
      while (letterAt > 0 && isBlank(piece[letterAt - 1])) --letterAt;
      // The loop above stops just after the partner's letter, even in `x 10`, and this steps onto
      // it. The added letter takes its case from there.
      --letterAt;
      // A blank before it when the line puts blanks between its words.
      const std::size_t first = piece.find_first_not_of(" \t");
      // With no comment the right side is npos, larger than any index: `G1 X1` has a blank at 2
      // and passes, while `G1X1` compares npos with npos and does not.
      if (first != std::string_view::npos &&
          piece.find_first_of(" \t", first) < piece.find_first_of(";(", first)) {
        out->push_back(' ');
      }
      out->push_back(piece[letterAt] >= 'a' ? static_cast<char>(kLetters[k] + ('a' - 'A'))
                                            : kLetters[k]);
      // The added number follows the way its partner is written, except for a leading plus.
      WrittenNumber as = number;
      as.plus = false;
      // A word added from the position read nothing of its own on this line.
      result->beyondFloat |= leavesFloatRange(0.0, words.value[k]);
      appendRewrittenNumber(words.value[k], as, fewestDecimals(inch), out);
      changed = true;
    }
  }
  result->changed = changed;
  // Every trial was taken back, so `*out` still ends at `lineStart` and the whole line, old
  // checksum included, goes in as it was.
  if (!changed) {
    out->append(piece);
    return step;
  }
  const std::size_t checksum = placed_.checksum;
  // A '*' that stands before text already copied is past replacing, so the rest simply follows.
  if (checksum == std::string_view::npos || checksum < copied) {
    out->append(piece.substr(copied));
    return step;
  }
  out->append(piece.substr(copied, checksum - copied));
  std::size_t end = checksum + 1;
  while (end < piece.size() && piece[end] >= '0' && piece[end] <= '9') ++end;
  // Summed before the new '*' is appended, as the checksum covers only the bytes in front of it.
  // The old digits are skipped, and whatever follows them is kept.
  const unsigned sum = checksumOf(std::string_view(*out).substr(lineStart));
  out->push_back('*');
  out->append(std::to_string(sum));
  out->append(piece.substr(end));
  return step;
}

void PlaneLines::swapSideWords(const LineRole& role, const LineFacts& facts,
                               const PlacedWords& placed, std::string* text) const {
  // `placed` must hold offsets into the present `*text`. One digit replaces another, so the length
  // stays the same and the later offsets remain valid.
  if (!facts.compensation || !follower_.swapsSideWords(role)) return;
  for (const PlacedWord& word : placed.words) {
    if (word.letter != 'G' || word.parametric || !word.number.readable) continue;
    const auto code = static_cast<float>(valueOf(word.number));
    // Arc codes are passed over here, even when the line also names a compensation code.
    if (code == 2.0f || code == 3.0f || !(mirroredGCode(code) != code)) continue;
    (*text)[unitsDigit(*text, word.number)] = mirroredDigit(word.number);
  }
}

}  // namespace pathwrangle
