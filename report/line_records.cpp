#include "report/line_records.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace pathwrangle {
namespace {

// The tag byte's bits: what the record holds besides the values.
constexpr char kNewModes = 1;     // the role and the facts
constexpr char kNewLetters = 2;   // the letters that have values
constexpr char kUnevaluated = 4;  // a line not evaluated: nothing else

// Records hold these as raw bytes, which is valid only for trivially copyable types.
static_assert(std::is_trivially_copyable_v<LineRole> && std::is_trivially_copyable_v<LineFacts>);

template <typename T>
char* put(char* at, const T& value) {
  // Fields follow one another without padding and may be unaligned, so they are copied and never
  // accessed through a cast pointer.
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value;
}

template <typename T>
const char* take(const char* at, T* value) {
  std::memcpy(value, at, sizeof *value);
  return at + sizeof *value;
}

// A settings line (M201, G4 P, G93...) is rare and carries its words whole: their meaning
// is the code's own.
std::uint32_t keptLetters(const LineFacts& facts, const WordValues& values) {
  return facts.special ? values.letters() : values.letters() & LineRecordWriter::kLettersKept;
}

// Writes the values of `letters`, letters that `values` has.
char* putValues(char* at, const WordValues& values, std::uint32_t letters) {
  // left & (left - 1) clears the lowest set bit: the mask 101 in binary writes A, then C.
  // takeValues walks the mask in the same order, as the values carry no letters.
  for (std::uint32_t left = letters; left != 0; left &= left - 1) {
    at = put(at, values.get(static_cast<char>('A' + std::countr_zero(left))));
  }
  return at;
}

// Reads the values of `letters` into `*values`.
const char* takeValues(const char* at, std::uint32_t letters, WordValues* values) {
  // Without this, letters of the previous line that this one lacks would stay set.
  values->clear();
  for (; letters != 0; letters &= letters - 1) {
    float value;
    at = take(at, &value);
    values->set(static_cast<char>('A' + std::countr_zero(letters)), value);
  }
  return at;
}

}  // namespace

char* LineRecordWriter::write(char* at, const LineRole& role, const LineFacts& facts,
                              const WordValues& values) {
  char* const start = at++;
  char tag = 0;
  const bool restarted = restarted_;
  restarted_ = false;
  if (restarted || !(role == lastRole_ && facts == lastFacts_)) {
    lastRole_ = role;
    lastFacts_ = facts;
    tag |= kNewModes;
    at = put(put(at, role), facts);
  }
  const std::uint32_t letters = keptLetters(facts, values);
  if (restarted || letters != lastLetters_) {
    lastLetters_ = letters;
    tag |= kNewLetters;
    at = put(at, lastLetters_);
  }
  *start = tag;
  return putValues(at, values, letters);
}

char* LineRecordWriter::writeUnevaluated(char* at) {
  *at = kUnevaluated;
  // The remembered modes and letters stay as they were, here and in the reader, so the next record
  // is still a difference from the last evaluated line.
  return at + 1;
}

const char* LineRecordReader::read(const char* at) {
  const char tag = *at++;
  unevaluated_ = tag == kUnevaluated;
  if (unevaluated_) return at;
  if ((tag & kNewModes) != 0) at = take(take(at, &role_), &facts_);
  if ((tag & kNewLetters) != 0) at = take(at, &letters_);
  return takeValues(at, letters_, &values_);
}

char* RecordChunks::claim(std::size_t most) {
  if (used_ == 0 || filled_[used_ - 1] + most > kChunk) {
    // clear() keeps the chunks allocated, so an earlier one is reused before another is added.
    if (used_ == chunks_.size()) {
      chunks_.emplace_back();
      filled_.push_back(0);
    }
    // Room for the longest record past the chunk's size, so that a chunk is filled to it.
    chunks_[used_].resize(kChunk + most);
    filled_[used_] = 0;
    ++used_;
  }
  std::string& chunk = chunks_[used_ - 1];
  if (chunk.size() < filled_[used_ - 1] + most) chunk.resize(filled_[used_ - 1] + most);
  return chunk.data() + filled_[used_ - 1];
}

void RecordChunks::advance(const char* end) {
  // `end` must lie in the chunk claimed last; claimed room beyond it is given out again by the
  // next claim.
  filled_[used_ - 1] = static_cast<std::size_t>(end - chunks_[used_ - 1].data());
}

void RecordChunks::clear() { used_ = 0; }

std::vector<std::string_view> RecordChunks::chunks() const {
  std::vector<std::string_view> views;
  // The views point into the chunks, so they must not be used once records are claimed again.
  for (std::size_t i = 0; i < used_; ++i) views.emplace_back(chunks_[i].data(), filled_[i]);
  return views;
}

}  // namespace pathwrangle
