#include "preview/preview_follower.h"

#include <vector>

#include "model/motion.h"
#include "report/line_records.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {

// One path, simulated and drawn on its thread: on cache lines of its own, apart from the
// caller's and from the other path's, since a line written on two cores by turns would cross
// between them at every record.
class alignas(64) PreviewFollower::Path {
 public:
  // With `edits`, the path is the rewritten one: the values read are edited first.
  Path(PreviewPaths::Layer layer, std::size_t budget, std::unique_ptr<WordEdits> edits)
      : paths_(layer, budget), edits_(std::move(edits)) {}
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  const PreviewPaths& paths() const { return paths_; }

  void follow(std::string_view block) {
    const char* at = block.data();
    const char* const end = at + block.size();
    while (at < end) {
      at = records_.read(at);
      if (records_.unevaluated()) {
        paths_.unevaluated();
        continue;
      }
      LineRole role = records_.role();
      if (edits_) edits_->apply(&role, records_.facts(), records_.mutableValues());
      const WordValues& values = records_.values();
      printing_ = printing_ || values.has('E');
      moves_.clear();
      simulator_.run(role, records_.facts(), values, &moves_);
      for (const Move& move : moves_) paths_.draw(move, printing_);
    }
    paths_.setUnits(simulator_.usedInches(), simulator_.usedMillimetres());
  }

 private:
  PreviewPaths paths_;
  std::unique_ptr<WordEdits> edits_;
  LineRecordReader records_;
  MotionSimulator simulator_;
  std::vector<Move> moves_;
  bool printing_ = false;  // the file has had E words
};

PreviewFollower::PreviewFollower(const Offsets& offsets, const ScaleFactors& factors,
                                 std::size_t budget)
    : input_(std::make_unique<Path>(PreviewPaths::Layer::kUnderneath, budget / 4, nullptr)),
      output_(std::make_unique<Path>(PreviewPaths::Layer::kShown, budget - budget / 4,
                                     std::make_unique<WordEdits>(offsets, factors))),
      blocks_({[this](std::string_view block) { input_->follow(block); },
               [this](std::string_view block) { output_->follow(block); }}) {}

PreviewFollower::~PreviewFollower() = default;

void PreviewFollower::line(const LineRole& role, const LineFacts& facts, const WordValues& values) {
  blocks_.advance(records_.write(blocks_.claim(LineRecordWriter::kLongest), role, facts, values));
}

void PreviewFollower::unevaluated() {
  blocks_.advance(records_.writeUnevaluated(blocks_.claim(LineRecordWriter::kLongest)));
}

void PreviewFollower::finish() { blocks_.finish(); }

const PreviewPaths& PreviewFollower::shown() const { return output_->paths(); }
const PreviewPaths& PreviewFollower::underneath() const { return input_->paths(); }

}  // namespace pathwrangle
