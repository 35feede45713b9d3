#include "report/block_tally.h"

#include <iterator>

namespace pathwrangle {
namespace {

// Calls `each` with a reader of each record of `records`, in order, until it returns false.
template <typename Each>
void forEachRecord(const RecordChunks& records, const Each& each) {
  LineRecordReader reader;
  for (const std::string_view chunk : records.chunks()) {
    for (const char* at = chunk.data(); at < chunk.data() + chunk.size();) {
      at = reader.read(at);
      if (!each(reader)) return;
    }
  }
}

}  // namespace

void BlockTally::tally(const RecordChunks& records, const MotionSimulator& placed) {
  placed_ = placed;
  parts_.clear();
  parts_.emplace_back().resume(placed);
  std::size_t lines = 0;
  forEachRecord(records, [&](const LineRecordReader& record) {
    if (lines == kLines) {
      const MotionSimulator reached = parts_.back().simulator();
      parts_.emplace_back().resume(reached);
      lines = 0;
    }
    parts_.back().line(record.role(), record.facts(), record.values());
    ++lines;
    return true;
  });
}

void BlockTally::retally(const RecordChunks& records, const MotionSimulator& placed) {
  if (placed_.samePlace(placed)) return;
  MoveTally again;
  again.resume(placed);
  std::size_t lines = 0;
  std::size_t part = 0;
  bool joined = false;
  forEachRecord(records, [&](const LineRecordReader& record) {
    again.line(record.role(), record.facts(), record.values());
    if (++lines < kLines) return true;
    lines = 0;
    joined = again.simulator().samePlace(parts_[part].simulator());
    if (!joined) ++part;
    return !joined;
  });
  // The parts up to the one where the tallies join are tallied again as one.
  const auto after = joined ? parts_.begin() + static_cast<std::ptrdiff_t>(part) + 1 : parts_.end();
  parts_.erase(parts_.begin(), after);
  parts_.insert(parts_.begin(), std::move(again));
  placed_ = placed;
}

char* SimulatedRecords::claim(std::size_t) { return room_; }

void SimulatedRecords::advance(const char*) {
  reader_.read(room_);
  moves_.clear();
  simulator_.run(reader_.role(), reader_.facts(), reader_.values(), &moves_);
}

}  // namespace pathwrangle
