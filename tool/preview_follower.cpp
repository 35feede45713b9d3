#include "tool/preview_follower.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "model/motion.h"

namespace pathwrangle {
namespace {

// A line's record: a tag byte; the line's role and facts when they differ from those of the
// line before (kNewModes; in most files they seldom do); the letters that have values before
// the edits when they differ from those of the line before (kNewLetters), and those after the
// edits when they differ from those before (kOtherLetters); then the values before and the
// values after, each in letter order. The records are read on other cores: the fewer bytes,
// the fewer cache lines go over.
constexpr char kNewModes = 1;
constexpr char kNewLetters = 2;
constexpr char kOtherLetters = 4;
constexpr std::size_t kLongestRecord = 1 + sizeof(LineRole) + sizeof(LineFacts) +
                                       2 * (sizeof(std::uint32_t) + 26 * sizeof(float));

char* writeValues(const WordValues& values, char* at) {
  for (std::uint32_t left = values.letters(); left != 0; left &= left - 1) {
    const float value = values.get(static_cast<char>('A' + std::countr_zero(left)));
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
  }
  return at;
}

// Reads the values of `letters` at `at` into `*values`, or only steps over them when `values`
// is null; returns the end.
const char* readValues(std::uint32_t letters, const char* at, WordValues* values) {
  if (values == nullptr)
    return at + static_cast<std::size_t>(std::popcount(letters)) * sizeof(float);
  values->clear();
  for (; letters != 0; letters &= letters - 1) {
    float value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    values->set(static_cast<char>('A' + std::countr_zero(letters)), value);
  }
  return at;
}

template <typename T>
const char* read(const char* at, T* value) {
  std::memcpy(value, at, sizeof *value);
  return at + sizeof *value;
}

template <typename T>
char* write(char* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value;
}

}  // namespace

// One path, simulated and drawn on its thread: on cache lines of its own, apart from the
// caller's and from the other path's, since a line written on two cores by turns would cross
// between them at every record.
class alignas(64) PreviewFollower::Path {
 public:
  // `after` tells which values of the records the path follows.
  Path(PreviewPaths::Layer layer, std::size_t budget, bool after)
      : paths_(layer, budget), after_(after) {}
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  const PreviewPaths& paths() const { return paths_; }

  void follow(std::string_view block) {
    const char* at = block.data();
    const char* const end = at + block.size();
    while (at < end) {
      const char tag = *at++;
      if ((tag & kNewModes) != 0) at = read(at, &modes_);
      if ((tag & kNewLetters) != 0) at = read(at, &before_);
      std::uint32_t after = before_;
      if ((tag & kOtherLetters) != 0) at = read(at, &after);
      at = readValues(before_, at, after_ ? nullptr : &values_);
      at = readValues(after, at, after_ ? &values_ : nullptr);
      printing_ = printing_ || values_.has('E');
      moves_.clear();
      simulator_.run(modes_.role, modes_.facts, values_, &moves_);
      for (const Move& move : moves_) paths_.draw(move, printing_);
    }
  }

 private:
  PreviewPaths paths_;
  bool after_;
  Modes modes_{};
  std::uint32_t before_ = 0;  // the letters with values before the edits, of the last line
  MotionSimulator simulator_;
  std::vector<Move> moves_;
  WordValues values_;
  bool printing_ = false;  // the file has had E words
};

PreviewFollower::PreviewFollower(std::size_t budget)
    : input_(std::make_unique<Path>(PreviewPaths::Layer::kUnderneath, budget, false)),
      output_(std::make_unique<Path>(PreviewPaths::Layer::kShown, budget, true)),
      blocks_({[this](std::string_view block) { input_->follow(block); },
               [this](std::string_view block) { output_->follow(block); }}) {}

PreviewFollower::~PreviewFollower() = default;

void PreviewFollower::line(const LineRole& role, const LineFacts& facts, const WordValues& before,
                           const WordValues& after) {
  static_assert(std::is_trivially_copyable_v<Modes>);
  char* const start = blocks_.claim(kLongestRecord);
  char* at = start + 1;
  char tag = 0;
  if (!(role == lastModes_.role && facts == lastModes_.facts)) {
    lastModes_ = Modes{role, facts};
    tag |= kNewModes;
    at = write(at, lastModes_);
  }
  if (before.letters() != lastLetters_) {
    lastLetters_ = before.letters();
    tag |= kNewLetters;
    at = write(at, lastLetters_);
  }
  if (after.letters() != before.letters()) {
    tag |= kOtherLetters;
    at = write(at, after.letters());
  }
  *start = tag;
  blocks_.advance(writeValues(after, writeValues(before, at)));
}

void PreviewFollower::finish() { blocks_.finish(); }

const PreviewPaths& PreviewFollower::shown() const { return output_->paths(); }
const PreviewPaths& PreviewFollower::underneath() const { return input_->paths(); }

}  // namespace pathwrangle
