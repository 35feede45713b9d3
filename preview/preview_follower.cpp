#include "preview/preview_follower.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/motion.h"
#include "platform/background_queue.h"
#include "report/line_records.h"
#include "report/plan_steps.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {

// The estimate of lines followed one after another, on a thread of its own: the rewritten
// path followed again there from a copy of the records, so that planning it takes nothing from
// the thread that follows them for the picture.
class PreviewFollower::Estimating {
 public:
  Estimating(const Offsets& offsets, const ScaleFactors& factors, const EstimateLimits& limits,
             PlanStepsPool* pool)
      : edits_(offsets, factors),
        pool_(pool),
        estimate_(limits.slicer, limits.options, limits.threads, pool),
        queue_([this](std::string& records) { follow(records); }, 4) {}

  void add(std::string_view records) { queue_.add(std::string(records)); }
  JobEstimate::Result result() {
    queue_.finish();
    return estimate_.result();
  }

 private:
  void follow(std::string_view records) {
    for (const char* at = records.data(); at < records.data() + records.size();) {
      at = reader_.read(at);
      if (reader_.unevaluated()) continue;
      LineRole role = reader_.role();
      edits_.apply(&role, reader_.facts(), reader_.mutableValues());
      moves_.clear();
      const PlanStart start{simulator_.position(), simulator_.e()};
      simulator_.run(role, reader_.facts(), reader_.values(), &moves_);
      addPlanSteps(role, reader_.facts(), reader_.values(), simulator_, start, moves_, &steps_);
    }
    estimate_.take(std::move(steps_));
    steps_ = pool_->take();
  }

  WordEdits edits_;
  LineRecordReader reader_;
  MotionSimulator simulator_;
  std::vector<Move> moves_;
  PlanSteps steps_;
  PlanStepsPool* pool_;
  JobEstimate estimate_;
  BackgroundQueue<std::string> queue_;  // last: it stops the thread before the rest goes
};

// One path, simulated and drawn on its thread: on cache lines of its own, apart from the
// caller's and from the other path's, since a line written on two cores by turns would cross
// between them at every record.
class alignas(64) PreviewFollower::Path {
 public:
  // With `edits`, the path is the rewritten one: the values read are edited first.
  // With `area`, the moves that leave it are drawn in the warning colour. With `split`, the
  // moves are drawn on a thread of their own, after the one that simulates them.
  Path(PreviewPaths::Layer layer, std::size_t budget, std::unique_ptr<WordEdits> edits,
       const WithinBox* area, bool split)
      : paths_(layer, budget), edits_(std::move(edits)) {
    if (area != nullptr) paths_.setArea(*area);
    if (split) {
      drawing_ = std::make_unique<BackgroundBlocks>(
          std::vector<BackgroundBlocks::Consumer>{[this](std::string_view block) { draw(block); }});
    }
  }
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  const PreviewPaths& paths() const { return paths_; }

  void follow(std::string_view block) {
    if (estimating != nullptr) estimating->add(block);
    const char* at = block.data();
    const char* const end = at + block.size();
    while (at < end) {
      at = records_.read(at);
      if (records_.unevaluated()) {
        if (drawing_) {
          pass(Batch{0, false, false, true}, nullptr);
        } else {
          paths_.unevaluated();
        }
        continue;
      }
      LineRole role = records_.role();
      if (edits_) edits_->apply(&role, records_.facts(), records_.mutableValues());
      const WordValues& values = records_.values();
      printing_ = printing_ || values.has('E');
      moves_.clear();
      simulator_.run(role, records_.facts(), values, &moves_);
      const bool inches = records_.role().inches;
      if (drawing_) {
        for (std::size_t i = 0; i < moves_.size(); i += kBatchMoves) {
          const auto count = static_cast<std::uint32_t>(std::min(kBatchMoves, moves_.size() - i));
          pass(Batch{count, printing_, inches, false}, moves_.data() + i);
        }
      } else {
        for (const Move& move : moves_) paths_.draw(move, printing_, inches);
      }
    }
  }

  // Draws what is still to be drawn; after the last block was followed.
  void finish() {
    if (drawing_) drawing_->finish();
    if (parts_) {
      parts_->finish();
      paths_.setUnits(used_.usedInches(), used_.usedMillimetres());
      return;
    }
    paths_.setUnits(simulator_.usedInches(), simulator_.usedMillimetres());
  }

  // Where the blocks added so far left the machine, and the tool in use there.
  MotionSimulator placed;
  // Take the rewritten path's moves, in order, when not null: the steps of the parts of
  // blocks, or the lines followed one after another.
  EstimateThread* estimate = nullptr;
  Estimating* estimating = nullptr;
  PlanStepsPool* pool = nullptr;  // the room of the parts' steps

  // Follows a block's lines anew from `placed`, or again where the guess was wrong, and hands
  // its parts to the thread that draws them.
  void add(const RecordChunks& records, BlockParts<PreviewPart>* parts, bool remade,
           const Offsets& offsets, const ScaleFactors& factors, const PlaneFollower::Where& start,
           bool looking) {
    if (!parts_) {
      parts_ = std::make_unique<BackgroundQueue<std::vector<PreviewPart>>>(
          [this](std::vector<PreviewPart>& taken) { draw(taken); }, 4);
    }
    std::unique_ptr<WordEdits> edits;
    if (edits_) {
      edits = std::make_unique<WordEdits>(offsets, factors);
      edits->resume(start);
    }
    PreviewPart::Following following{&paths_, edits.get(), placed.tool()};
    following.planning = estimate != nullptr;
    following.pool = pool;
    following.looking = looking;
    if (remade) {
      parts->follow(records, {}, PreviewPart(&following), placed);
    } else {
      parts->followAgain(records, {}, PreviewPart(&following), placed);
    }
    std::vector<PreviewPart> taken = parts->release();
    const int tool = placed.tool();
    placed = taken.back().simulator();
    placed.setTool(tool);
    std::vector<PlanSteps> steps;
    for (PreviewPart& part : taken) {
      if (part.simulator().tool() != PreviewPart::kToolBefore)
        placed.setTool(part.simulator().tool());
      if (estimate != nullptr) steps.push_back(part.takePlanSteps());
    }
    if (estimate != nullptr) estimate->take(std::move(steps));
    parts_->add(std::move(taken));
  }

 private:
  // The moves of a line, or a line not evaluated, as they pass to the drawing thread: the
  // batch, then its moves' bytes.
  struct Batch {
    std::uint32_t moves;
    bool printing;
    bool inches;
    bool unevaluated;
  };
  static_assert(std::is_trivially_copyable_v<Move> && std::is_trivially_copyable_v<Batch>);
  static constexpr std::size_t kBatchMoves = 256;  // a batch within the room a record may take

  void pass(const Batch& batch, const Move* moves) {
    const std::size_t bytes = batch.moves * sizeof(Move);
    char* at = drawing_->claim(sizeof batch + bytes);
    std::memcpy(at, &batch, sizeof batch);
    if (bytes > 0) std::memcpy(at + sizeof batch, moves, bytes);
    drawing_->advance(at + sizeof batch + bytes);
  }

  // On the thread that draws the parts of blocks.
  void draw(const std::vector<PreviewPart>& parts) {
    for (const PreviewPart& part : parts) {
      part.drawOn(&paths_, &drawn_);
      used_.addUsedUnits(part.simulator());
    }
  }

  // On the drawing thread.
  void draw(std::string_view block) {
    for (const char* at = block.data(); at < block.data() + block.size();) {
      Batch batch;
      std::memcpy(&batch, at, sizeof batch);
      at += sizeof batch;
      if (batch.unevaluated) paths_.unevaluated();
      for (std::uint32_t i = 0; i < batch.moves; ++i, at += sizeof(Move)) {
        Move move;
        std::memcpy(&move, at, sizeof move);
        paths_.draw(move, batch.printing, batch.inches);
      }
    }
  }

  PreviewPaths paths_;
  std::unique_ptr<WordEdits> edits_;
  LineRecordReader records_;
  MotionSimulator simulator_;
  std::vector<Move> moves_;
  bool printing_ = false;       // the file has had E words
  PreviewPart::Drawing drawn_;  // of the parts of blocks
  MotionSimulator used_;        // the units the parts used
  // Last: they stop the drawing threads before the paths go.
  std::unique_ptr<BackgroundBlocks> drawing_;
  std::unique_ptr<BackgroundQueue<std::vector<PreviewPart>>> parts_;
};

namespace {

// The threads from which workers find what they can of the moves for the threads that draw
// them: with fewer, finding it costs more than it spares the drawing, and the run waits for
// all the work, not for the drawing.
constexpr unsigned kLookingThreads = 6;

}  // namespace

PreviewFollower::PreviewFollower(const Offsets& offsets, const ScaleFactors& factors,
                                 std::size_t budget, const WithinBox* area, unsigned threads)
    // The path shown is drawn finer than the one underneath, and follows the edited values:
    // twice the work, which two threads share.
    : offsets_(offsets),
      factors_(factors),
      looking_(threads >= kLookingThreads),
      input_(std::make_unique<Path>(PreviewPaths::Layer::kUnderneath, budget / 4, nullptr, nullptr,
                                    false)),
      output_(std::make_unique<Path>(PreviewPaths::Layer::kShown, budget - budget / 4,
                                     std::make_unique<WordEdits>(offsets, factors), area,
                                     threads > 1)),
      blocks_({[this](std::string_view block) { input_->follow(block); },
               [this](std::string_view block) { output_->follow(block); }},
              threads <= 1) {}

PreviewFollower::~PreviewFollower() = default;

void PreviewFollower::followLines() {
  if (limits_ && !estimating_) {
    estimating_ = std::make_unique<Estimating>(offsets_, factors_, *limits_, &stepsPool_);
    output_->estimating = estimating_.get();
  }
}

void PreviewFollower::line(const LineRole& role, const LineFacts& facts, const WordValues& values) {
  followLines();
  blocks_.advance(records_.write(blocks_.claim(LineRecordWriter::kLongest), role, facts, values));
}

void PreviewFollower::unevaluated() {
  followLines();
  blocks_.advance(records_.writeUnevaluated(blocks_.claim(LineRecordWriter::kLongest)));
}

void PreviewFollower::carry(const RecordChunks& records, WordEdits* edits,
                            MotionSimulator* simulator) {
  LineRecordReader reader;
  std::vector<Move> moves;
  for (const std::string_view chunk : records.chunks()) {
    for (const char* at = chunk.data(); at < chunk.data() + chunk.size();) {
      at = reader.read(at);
      if (reader.unevaluated()) continue;
      LineRole role = reader.role();
      if (edits != nullptr) edits->apply(&role, reader.facts(), reader.mutableValues());
      moves.clear();
      simulator->run(role, reader.facts(), reader.values(), &moves);
    }
  }
}

namespace {

// The high half of a told tool's slot for block `index`: never 0, the slot's value before any.
std::uint64_t toldTag(std::uint64_t index) { return (index | std::uint64_t{1} << 31) << 32; }

}  // namespace

void PreviewFollower::tellTool(const RecordChunks& records, std::uint64_t index) const {
  std::int32_t tool = kNoTool;
  LineRecordReader reader;
  for (const std::string_view chunk : records.chunks()) {
    for (const char* at = chunk.data(); at < chunk.data() + chunk.size();) {
      at = reader.read(at);
      if (reader.unevaluated()) continue;
      if (const std::optional<int> selected = MotionSimulator::toolOf(reader.values())) {
        tool = *selected;
      }
    }
  }
  toldTools_[index % kToldBlocks].store(toldTag(index) | static_cast<std::uint32_t>(tool),
                                        std::memory_order_release);
}

std::optional<int> PreviewFollower::toldTool(std::uint64_t index) const {
  for (std::uint64_t i = index; i-- > 0 && index - i < kToldBlocks;) {
    const std::uint64_t told = toldTools_[i % kToldBlocks].load(std::memory_order_acquire);
    if ((told & ~std::uint64_t{0xFFFFFFFF}) != toldTag(i)) return std::nullopt;  // not told yet
    const auto tool = static_cast<std::int32_t>(static_cast<std::uint32_t>(told));
    if (tool != kNoTool) return tool;
  }
  return std::nullopt;
}

void PreviewFollower::prepare(const RecordChunks& records, const Block* first,
                              const RecordChunks* before, std::uint64_t index,
                              const PlaneFollower::Where& from, Block* block) const {
  // Told first, for the blocks being prepared beside this one.
  tellTool(records, index);
  MotionSimulator input, output;
  if (first != nullptr) {
    input = first->inputEnd;
    output = first->outputEnd;
  }
  WordEdits edits(offsets_, factors_);
  edits.resume(from);
  if (before != nullptr) {
    // The tool is that of the lines just before, if one of them has a T word; else the one
    // the blocks before told of; else the first block's.
    const int firstTool = input.tool();
    input.setTool(PreviewPart::kToolBefore);
    output.setTool(PreviewPart::kToolBefore);
    carry(*before, nullptr, &input);
    carry(*before, &edits, &output);
    if (input.tool() == PreviewPart::kToolBefore) {
      const int tool = toldTool(index).value_or(firstTool);
      input.setTool(tool);
      output.setTool(tool);
    }
  }
  PreviewPart::Following in{&input_->paths(), nullptr, input.tool()};
  PreviewPart::Following out{&output_->paths(), &edits, output.tool()};
  out.planning = limits_.has_value();
  out.pool = &stepsPool_;
  in.looking = looking_;
  out.looking = looking_;
  block->input.follow(records, {}, PreviewPart(&in), input);
  block->output.follow(records, {}, PreviewPart(&out), output);
  block->inputEnd = block->input.end();
  block->outputEnd = block->output.end();
  // The parts after a T word start with its tool; the last part, if it has none, ends with
  // the tool the ones before it had.
  if (block->inputEnd.tool() == PreviewPart::kToolBefore) block->inputEnd.setTool(in.tool);
  if (block->outputEnd.tool() == PreviewPart::kToolBefore) block->outputEnd.setTool(out.tool);
  block->prepared = true;
}

void PreviewFollower::add(const RecordChunks& records, Block* block, bool remade,
                          const PlaneFollower::Where& start) {
  if (limits_ && !estimate_) {
    estimate_ = std::make_unique<EstimateThread>(limits_->slicer, limits_->options,
                                                 limits_->threads, &stepsPool_);
    output_->estimate = estimate_.get();
    output_->pool = &stepsPool_;
  }
  remade = remade || !block->prepared;
  input_->add(records, &block->input, remade, offsets_, factors_, start, looking_);
  output_->add(records, &block->output, remade, offsets_, factors_, start, looking_);
}

void PreviewFollower::estimate(const LimitValues& slicer, const LimitValues& options,
                               unsigned threads) {
  limits_ = EstimateLimits{slicer, options, threads};
}

void PreviewFollower::finish() {
  blocks_.finish();
  input_->finish();
  output_->finish();
}

std::optional<JobEstimate::Result> PreviewFollower::estimateResult() {
  if (estimate_) return estimate_->result();
  if (estimating_) return estimating_->result();
  if (!limits_) return std::nullopt;
  // No line was shown.
  return JobEstimate(limits_->slicer, limits_->options, limits_->threads).result();
}

const PreviewPaths& PreviewFollower::shown() const { return output_->paths(); }
const PreviewPaths& PreviewFollower::underneath() const { return input_->paths(); }

}  // namespace pathwrangle
