/*
 * Packs steps into blocks of bytes in take(), and unpacks each block in the constructor's
 * callback, which feeds the steps to estimate_ one by one. Both sides must agree on the layout and
 * on which kind of step has words behind it.
 */
#include "report/estimate_thread.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace pathwrangle {

// Each step as its bytes, a settings line's words after it.
EstimateThread::EstimateThread(const LimitValues& slicer, const LimitValues& options,
                               unsigned threads)
    : estimate_(slicer, options, threads), blocks_({[this](std::string_view block) {
        // Steps lie in the block without padding, so one may start at any alignment; they are
        // copied into these locals, not read in place.
        PlanStep step;
        WordValues words;
        for (const char* at = block.data(); at < block.data() + block.size();) {
          std::memcpy(&step, at, sizeof step);
          at += sizeof step;
          if (step.kind == PlanStep::Kind::kWords) {
            std::memcpy(static_cast<void*>(&words), at, sizeof words);
            at += sizeof words;
          }
          estimate_.step(step, &words);
        }
      }}) {}

void EstimateThread::take(const PlanSteps& steps) {
  static_assert(std::is_trivially_copyable_v<PlanStep> && std::is_trivially_copyable_v<WordValues>);
  // In batches whose room, were every step a settings line's, stays within what one claim
  // may take.
  constexpr std::size_t kBatch = 400;
  static_assert(kBatch * (sizeof(PlanStep) + sizeof(WordValues)) <= std::size_t{64} << 10);
  for (std::size_t first = 0; first < steps.steps.size(); first += kBatch) {
    const std::size_t end = std::min(first + kBatch, steps.steps.size());
    // The claim is for the most the batch could need, and advance() below gives the end really
    // reached. For 1000 steps the claims cover 400, 400 and 200.
    char* at = blocks_.claim((end - first) * (sizeof(PlanStep) + sizeof(WordValues)));
    for (std::size_t i = first; i < end; ++i) {
      const PlanStep& step = steps.steps[i];
      std::memcpy(at, &step, sizeof step);
      at += sizeof step;
      if (step.kind == PlanStep::Kind::kWords) {
        std::memcpy(at, static_cast<const void*>(&steps.words[step.words]), sizeof(WordValues));
        at += sizeof(WordValues);
      }
    }
    blocks_.advance(at);
  }
}

}  // namespace pathwrangle
