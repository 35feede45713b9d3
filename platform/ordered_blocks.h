#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/line_reader.h"
#include "platform/worker_pool.h"

namespace pathwrangle {

/// How OrderedBlocks cuts its input.
struct BlockCut {
  /// The bytes of the first block: a small one, soon done, so that the blocks after it can
  /// start from what it leaves.
  std::size_t first = std::size_t{64} << 10;
  /// The bytes of each block after it, at least (a block ends after a line).
  std::size_t size = std::size_t{1} << 20;
  /// How much of the text before a block it is handed, from a line's start.
  std::size_t recent = std::size_t{32} << 10;
  /// The blocks read and not yet taken, at most.
  std::size_t inFlight = 8;
};

/// One block of an input cut by OrderedBlocks, with what was made of it.
template <typename Result>
struct InputBlock {
  ByteBlock text;            ///< whole lines, or the input's end
  std::uint64_t offset = 0;  ///< the input's byte offset of text[0]
  std::uint64_t index = 0;   ///< 0 for the input's first block
  bool last = false;         ///< the input ends with this block
  std::string recent;        ///< the end of the block before, from a line's start
  Result result{};           ///< what the work made of it
  DoneFlag done;
};

/// Reads an input in blocks cut after a line feed (see LineReader::nextBlock), has `work` make
/// a Result of each on the process's shared pool of `threads` threads (see WorkerPool::shared),
/// and hands the blocks to `take` on the caller's thread, in the input's order, each once its
/// work is done. Reading stays at most cut.inFlight blocks ahead of `take`.
///
/// With `threads` at most 1, no thread is started: each block is worked on and taken on the
/// caller's thread as soon as it is read.
///
/// `work(block, first)` is called on a pool thread with `first` the input's first block, its
/// work done, or nullptr for the first block itself. `take(block)` returns false to stop:
/// blocks read after it are neither worked on further nor taken. Returns false when reading
/// failed (input->failed() tells): every block read before the failure has been taken, unless
/// `take` stopped first.
template <typename Result, typename Work, typename Take>
bool runOrderedBlocks(LineReader* input, const BlockCut& cut, unsigned threads, Work work,
                      Take take) {
  using Block = InputBlock<Result>;
  std::unique_ptr<Block> first;
  std::deque<std::unique_ptr<Block>> flight;
  std::vector<std::unique_ptr<Block>> spare;  // taken blocks, whose memory is used again
  std::atomic<bool> stopped{false};
  bool reading = true;
  bool readFailed = false;
  std::uint64_t index = 0;
  std::string tail;  // the end of the block read last, from a line's start
  {
    WorkerPool* const pool = threads > 1 ? &WorkerPool::shared(threads) : nullptr;
    const std::size_t inFlight = pool ? cut.inFlight : 1;
    // The work still queued on the shared pool ends before the blocks go.
    const auto settle = [&] {
      if (!pool) return;
      if (first) first->done.wait();
      for (const std::unique_ptr<Block>& block : flight) {
        if (block) block->done.wait();
      }
    };
    const auto submit = [pool](auto job) {
      if (pool) {
        pool->run(std::move(job));
      } else {
        job();
      }
    };
    const auto readOne = [&] {
      std::unique_ptr<Block> block;
      if (!spare.empty()) {
        block = std::move(spare.back());
        spare.pop_back();
        block->done.reset();
      } else {
        block = std::make_unique<Block>();
      }
      block->index = index;
      if (!input->nextBlock(index == 0 ? cut.first : cut.size, &block->text, &block->offset,
                            &block->last)) {
        reading = false;
        readFailed = input->failed();
        return;
      }
      block->recent.swap(tail);
      std::string_view end = block->text.view();
      if (end.size() > cut.recent) {
        end.remove_prefix(end.size() - cut.recent);
        const std::size_t start = end.find('\n');
        end.remove_prefix(start == std::string_view::npos ? end.size() : start + 1);
      }
      tail.assign(end);
      if (block->last) reading = false;
      ++index;
      Block* held = block.get();
      if (held->index == 0) {
        submit([&work, held] {
          work(*held, static_cast<const Block*>(nullptr));
          held->done.raise();
        });
        first = std::move(block);
        flight.push_back(nullptr);
      } else {
        submit([&work, &first, &stopped, held] {
          if (!stopped.load(std::memory_order_relaxed)) {
            first->done.wait();
            work(*held, static_cast<const Block*>(first.get()));
          }
          held->done.raise();
        });
        flight.push_back(std::move(block));
      }
    };
    for (;;) {
      while (reading && flight.size() < inFlight) readOne();
      if (flight.empty()) break;
      Block& next = flight.front() ? *flight.front() : *first;
      next.done.wait();
      if (!take(next)) {
        stopped = true;
        settle();
        return true;
      }
      if (flight.front()) spare.push_back(std::move(flight.front()));
      flight.pop_front();
    }
  }
  return !readFailed;
}

}  // namespace pathwrangle
