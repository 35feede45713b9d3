/*
 * Turns a run's offsets and scale factors into lookup tables by letter and edits each line's
 * values through them. The constructor sorts the offsets once, for millimetre and for inch lines;
 * tableFor joins them with the word rules of a line's role into a table that is built on first use
 * and kept. Every table holds its edits as floats, from which setExact derives the double and
 * decimal forms. With an active plane map, the edited values then pass through one PlaneFollower
 * that keeps its state between lines.
 */
#include "rewrite/word_edits.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "model/letters.h"

namespace pathwrangle {
namespace {

// The shortest decimal that reads back as `value`, read as a double.
double exactOf(float value) {
  char text[64];
  // Going through text drops the float's binary error: widening 0.1f directly would give
  // 0.10000000149..., while its text "0.1" parses to the double nearest 0.1.
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  double exact = 0.0;
  std::from_chars(text, written.ptr, exact);
  return exact;
}

// The shortest decimal that reads back as `value`, as a mantissa and its places; false when it
// needs an exponent or more than 15 digits.
bool decimalOf(float value, std::int64_t* mantissa, std::int8_t* places) {
  char text[64];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  std::int64_t digits = 0;
  int count = 0;
  // Stays -1 until the point is met, so digits before it are not counted as places: "-2.54" ends
  // as mantissa -254 with 2 places.
  int fraction = -1;
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  for (; p != written.ptr; ++p) {
    if (*p == '.') {
      fraction = 0;
      continue;
    }
    // Leading zeros count as digits too, so 0.001 uses four of the fifteen. On this return the
    // outputs are left unset, and callers must test the result before reading them.
    if (++count > 15) return false;
    digits = digits * 10 + (*p - '0');
    if (fraction >= 0) ++fraction;
  }
  *mantissa = negative ? -digits : digits;
  *places = static_cast<std::int8_t>(fraction < 0 ? 0 : fraction);
  return true;
}

// 10^n for n up to 18.
std::int64_t powerOfTen(int n) {
  std::int64_t power = 1;
  while (n-- > 0) power *= 10;
  return power;
}

// Adds the decimal `mantissa` x 10^-places to `*edit`'s amount, aligning the two; false when the
// sum no longer has at most 15 digits.
bool addAmount(WordEdits::Table::DecimalEdit* edit, std::int64_t mantissa, std::int8_t places) {
  // Both numbers are brought to the larger count of places: 0.5 (5, 1 place) plus 0.25 (25, 2
  // places) becomes 50 + 25 = 75 with 2 places. A refused sum leaves the edit as it was.
  const int common = std::max<int>(edit->amountPlaces, places);
  if (common > 15) return false;
  const std::int64_t sum = edit->amount * powerOfTen(common - edit->amountPlaces) +
                           mantissa * powerOfTen(common - places);
  if (sum >= 1'000'000'000'000'000 || sum <= -1'000'000'000'000'000) return false;
  edit->amount = sum;
  edit->amountPlaces = static_cast<std::int8_t>(common);
  return true;
}

// Fills the double-precision side of `letter`'s edit from its float side.
void setExact(WordEdits::Table* table, std::size_t letter) {
  // The letter's float edit and its list of amounts must both be final before this is called,
  // since later changes to them would not reach the derived forms.
  const WordEdits::LetterEdit& edit = table->edits[letter];
  double amount = exactOf(edit.single);
  if (edit.several) {
    amount = 0.0;
    for (const float each : table->amounts[letter]) amount += exactOf(each);
  }
  table->exactAmount[letter] = amount;
  table->exactFactor[letter] = exactOf(edit.factor);
  table->exactAfter[letter] = exactOf(edit.after);
  // Written as a negated equality so that a NaN factor counts as a change. The -0.0f that stands
  // for no amount compares equal to 0.0f and so counts as none.
  table->changes[letter] =
      !(edit.factor == 1.0f) || edit.several || edit.single != 0.0f || edit.after != 0.0f;

  WordEdits::Table::DecimalEdit decimal;
  decimal.exact = decimalOf(edit.factor, &decimal.factor, &decimal.factorPlaces);
  if (edit.several) {
    for (const float each : table->amounts[letter]) {
      std::int64_t mantissa;
      std::int8_t places;
      // Once one amount fails, the short circuit skips the remaining conversions, so the unset
      // mantissa and places are never read.
      decimal.exact = decimal.exact && decimalOf(each, &mantissa, &places) &&
                      addAmount(&decimal, mantissa, places);
    }
  } else {
    std::int64_t mantissa;
    std::int8_t places;
    decimal.exact = decimal.exact && decimalOf(edit.single, &mantissa, &places) &&
                    addAmount(&decimal, mantissa, places);
  }
  // A placing amount is measured, not typed: the edit in double precision is exact enough.
  if (edit.after != 0.0f) decimal.exact = false;
  table->decimal[letter] = decimal;
}

}  // namespace

WordEdits::WordEdits(const Offsets& offsets, const ScaleFactors& factors) : factors_(factors) {
  // Starting from -0.0f rather than 0.0f lets a letter without placing amounts keep a value of -0
  // when the sum is added.
  for (auto& placing : placingByLetter_) placing.fill(-0.0f);
  for (const Offset& offset : offsets) {
    if (!offset.isTranslatable()) continue;
    const auto byte = static_cast<unsigned char>(offset.letter()[0]);
    for (int inches = 0; inches < 2; ++inches) {
      const float amount = amountIn(UnitAmount{offset.value(), offset.unit}, inches == 1);
      if (offset.placing && factors_.plane.active && (byte == 'X' || byte == 'Y')) {
        // The job is placed after it is turned and mirrored.
        factors_.plane.place(inches == 1, byte == 'X' ? amount : 0.0, byte == 'Y' ? amount : 0.0);
      } else if (offset.placing) {
        // Placing amounts collapse into one sum, whereas the ordinary ones below stay separate,
        // because float addition depends on order and they are to be added one by one.
        placingByLetter_[inches][byte] += amount;
      } else {
        amountsByLetter_[inches][byte].push_back(amount);
      }
    }
  }
}

const WordEdits::Table& WordEdits::tableFor(const LineRole& given) {
  const int inches = given.inches ? 1 : 0;
  std::uint16_t roleKey = given.key();
  // With whole set, routine lines and print lines share one table, so the routine bit must leave
  // the key here just as it leaves the role handed to wordRule below.
  if (factors_.whole) roleKey &= static_cast<std::uint16_t>(~LineRole::kRoutineKey);
  const auto key = static_cast<std::uint16_t>(roleKey + inches * LineRole::kKeys);
  // Runs of lines with the same role skip the lookup. The initial lastKey_ lies one past the
  // largest key, so the first call cannot match it.
  if (key == lastKey_) return *lastTable_;
  std::unique_ptr<Table>& slot = tables_[key];
  lastKey_ = key;
  if (slot) {
    lastTable_ = slot.get();
    return *slot;
  }
  slot = std::make_unique<Table>();
  LineRole role = given;
  role.routine = role.routine && !factors_.whole;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char letter = static_cast<char>(byte);
    const WordRule rule = wordRule(role, letter);
    std::vector<float>& amounts = slot->amounts[byte];
    LetterEdit& edit = slot->edits[byte];
    if (rule.ownKey) {
      amounts = amountsByLetter_[inches][byte];
      edit.after = placingByLetter_[inches][byte];
    }
    // The axis amounts follow the letter's own, and a letter may receive both. A negative axis
    // adds nothing.
    if (rule.axis >= 0) {
      const auto axisLetter = static_cast<unsigned char>("XYZ"[rule.axis]);
      const std::vector<float>& axis = amountsByLetter_[inches][axisLetter];
      amounts.insert(amounts.end(), axis.begin(), axis.end());
      edit.after += placingByLetter_[inches][axisLetter];
    }
    edit.single = amounts.size() == 1 ? amounts[0] : -0.0f;
    edit.several = amounts.size() > 1;
    edit.factor = factors_.of(rule.scale);
    edit.warns = (letterTraits(letter) & letter_traits::kDirectional) != 0 &&
                 rule.scale != ScaleBy::kNone && !(edit.factor == 1.0f);
    setExact(slot.get(), byte);
  }
  lastTable_ = slot.get();
  return *slot;
}

const WordEdits::Table& WordEdits::printAreaTable(bool inches) {
  std::unique_ptr<Table>& slot = printArea_[inches ? 1 : 0];
  if (slot) return *slot;
  LineRole role;
  role.inches = inches;
  const Table& positions = tableFor(role);
  // Letters not copied keep the default edit, which changes nothing. The magnitudes keep a
  // mirrored area's size positive: W200 with an X factor of -0.5 becomes 100.
  auto table = std::make_unique<Table>();
  for (const char letter : {'X', 'Y'}) {
    const auto byte = static_cast<unsigned char>(letter);
    table->edits[byte] = positions.edits[byte];
    table->amounts[byte] = positions.amounts[byte];
  }
  table->edits['W'].factor = std::fabs(factors_.x);
  table->edits['H'].factor = std::fabs(factors_.y);
  for (std::size_t byte = 0; byte < 256; ++byte) setExact(table.get(), byte);
  slot = std::move(table);
  return *slot;
}

void WordEdits::apply(const LineRole& role, WordValues* values) {
  const Table& table = tableFor(role);
  // Each set bit is a letter present, bit 0 being A; clearing the lowest bit each round visits
  // only those letters, in alphabetical order.
  for (std::uint32_t left = values->letters(); left != 0; left &= left - 1) {
    const char letter = static_cast<char>('A' + std::countr_zero(left));
    values->set(letter, table.edited(static_cast<unsigned char>(letter), values->get(letter)));
  }
}

void WordEdits::resume(const PlaneFollower::Where& where) {
  if (!factors_.plane.active) return;
  if (!follower_) follower_ = std::make_unique<PlaneFollower>(factors_.plane);
  follower_->resume(where);
}

void WordEdits::apply(LineRole* role, const LineFacts& facts, WordValues* values) {
  // Scaling and offsets come first because the plane map works on the edited values.
  apply(*role, values);
  // A routine moved with the print is measured as print.
  if (factors_.whole) role->routine = false;
  if (!factors_.plane.active) return;
  if (!follower_) follower_ = std::make_unique<PlaneFollower>(factors_.plane);
  if (keepsRoutine(*role)) {
    // The routine's positions are the printer's, not the turned print's.
    if ((facts.axes & 3u) != 0) follower_->lose();
    return;
  }
  // A letter's position here is its index in the has, value and changed arrays of PlaneWords, so
  // the order must not change on its own.
  static constexpr char kLetters[] = "XYIJPQ";
  PlaneWords words;
  for (int k = 0; k < 6; ++k) {
    words.has[k] = values->has(kLetters[k]);
    if (words.has[k]) words.value[k] = values->get(kLetters[k]);
  }
  if (values->has('L')) words.repeats = values->get('L');
  // For any other step the values stay as edited above and the arc direction is not swapped.
  if (follower_->line(*role, facts, &words) != PlaneFollower::Step::kMapped) return;
  for (int k = 0; k < 6; ++k) {
    if (words.changed[k]) values->set(kLetters[k], static_cast<float>(words.value[k]));
  }
  // Asked while the role still holds the motion as read; only the two arc motions are exchanged,
  // and the caller sees the new one.
  if (follower_->swapsArcWords(*role)) {
    if (role->motion == Motion::kArcCw) {
      role->motion = Motion::kArcCcw;
    } else if (role->motion == Motion::kArcCcw) {
      role->motion = Motion::kArcCw;
    }
  }
}

}  // namespace pathwrangle
