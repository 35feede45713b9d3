#include "tool/preview_follower.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "model/motion.h"

namespace pathwrangle {
namespace {

// What a line's record starts with; the values of the letters in `before`, then of those in
// `after`, follow it, in letter order.
struct RecordHead {
  LineRole role;
  LineFacts facts;
  std::uint32_t before;
  std::uint32_t after;
};
static_assert(std::is_trivially_copyable_v<RecordHead>);

void appendValues(const WordValues& values, std::string* block) {
  for (std::uint32_t letters = values.letters(); letters != 0; letters &= letters - 1) {
    const float value = values.get(static_cast<char>('A' + __builtin_ctz(letters)));
    block->append(reinterpret_cast<const char*>(&value), sizeof value);
  }
}

// Reads the values of `letters` from `*at` into `*values`, and moves `*at` past them.
void readValues(std::uint32_t letters, const char** at, WordValues* values) {
  values->clear();
  for (; letters != 0; letters &= letters - 1) {
    float value;
    std::memcpy(&value, *at, sizeof value);
    *at += sizeof value;
    values->set(static_cast<char>('A' + __builtin_ctz(letters)), value);
  }
}

}  // namespace

// The drawing thread's own: on cache lines apart from what the rewriting writes.
struct alignas(64) PreviewFollower::Paths {
  explicit Paths(std::size_t budget)
      : shown(PreviewPaths::Layer::kShown, budget),
        underneath(PreviewPaths::Layer::kUnderneath, budget) {}
  PreviewPaths shown;
  PreviewPaths underneath;
  MotionSimulator input;
  MotionSimulator output;
  std::vector<Move> moves;
  WordValues before;
  WordValues after;
  bool printing = false;  // the file has had E words
};

PreviewFollower::PreviewFollower(std::size_t budget)
    : paths_(std::make_unique<Paths>(budget)),
      blocks_([this](std::string_view block) { follow(block); }) {}

PreviewFollower::~PreviewFollower() = default;

void PreviewFollower::line(const LineRole& role, const LineFacts& facts, const WordValues& before,
                           const WordValues& after) {
  const RecordHead head{role, facts, before.letters(), after.letters()};
  std::string& block = blocks_.block();
  block.append(reinterpret_cast<const char*>(&head), sizeof head);
  appendValues(before, &block);
  appendValues(after, &block);
  blocks_.filled();
}

void PreviewFollower::finish() { blocks_.finish(); }

const PreviewPaths& PreviewFollower::shown() const { return paths_->shown; }
const PreviewPaths& PreviewFollower::underneath() const { return paths_->underneath; }

void PreviewFollower::follow(std::string_view block) {
  Paths& p = *paths_;
  const char* at = block.data();
  const char* const end = at + block.size();
  while (at < end) {
    RecordHead head;
    std::memcpy(&head, at, sizeof head);
    at += sizeof head;
    readValues(head.before, &at, &p.before);
    readValues(head.after, &at, &p.after);
    p.printing = p.printing || p.before.has('E');
    p.moves.clear();
    p.input.run(head.role, head.facts, p.before, &p.moves);
    for (const Move& move : p.moves) p.underneath.draw(move, p.printing);
    p.moves.clear();
    p.output.run(head.role, head.facts, p.after, &p.moves);
    for (const Move& move : p.moves) p.shown.draw(move, p.printing);
  }
}

}  // namespace pathwrangle
