#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "model/motion.h"
#include "report/line_records.h"
#include "report/move_tally.h"
#include "report/within_check.h"

namespace pathwrangle {

/// The moves of one block of a program's lines, followed from where the machine was guessed to
/// stand at its start, in parts of kLines lines, each from where the one before left it. When
/// the guess was wrong, the lines are followed again from the true start only until the machine
/// stands where the guess had it at the end of a part: the parts from there on stand as they
/// are.
///
/// A Part follows the moves of lines (a tally, a check): copied from the one the block is
/// given, it has resume(simulator) and simulator() as MoveTally has them, take(record, number)
/// for the record of a line and its number in the block, and done(), true once the lines
/// after are of no more use to it (a check that found its answer): it then follows no more.
template <typename Part>
class BlockParts {
 public:
  static constexpr std::size_t kLines = 1024;

  /// Follows the lines of `records`, the `numbers` of the lines in the block beside them, with
  /// parts like `fresh` from where `placed` left the machine.
  void follow(const RecordChunks& records, const std::vector<std::uint64_t>& numbers,
              const Part& fresh, const MotionSimulator& placed) {
    placed_ = placed;
    parts_.clear();
    parts_.push_back(fresh);
    parts_.back().resume(placed);
    std::size_t lines = 0;
    forEach(records, numbers, [&](LineRecordReader& record, std::uint64_t number) {
      if (lines == kLines) {
        const MotionSimulator reached = parts_.back().simulator();
        parts_.push_back(fresh);
        parts_.back().resume(reached);
        lines = 0;
      }
      parts_.back().take(record, number);
      ++lines;
      return !parts_.back().done();
    });
  }

  /// Follows the lines (those follow() was given) again from where `placed` left the machine,
  /// unless that is where they were followed from.
  void followAgain(const RecordChunks& records, const std::vector<std::uint64_t>& numbers,
                   const Part& fresh, const MotionSimulator& placed) {
    if (placed_.samePlace(placed)) return;
    Part again = fresh;
    again.resume(placed);
    std::size_t lines = 0;
    std::size_t part = 0;
    bool joined = false;
    bool done = false;
    forEach(records, numbers, [&](LineRecordReader& record, std::uint64_t number) {
      again.take(record, number);
      done = again.done();
      if (done) return false;
      if (++lines < kLines) return true;
      lines = 0;
      // A part that stopped early stands nowhere to join at.
      joined = part < parts_.size() && !parts_[part].done() &&
               again.simulator().samePlace(parts_[part].simulator());
      if (!joined) ++part;
      return !joined;
    });
    // The parts up to the one where the two join are followed again as one.
    const auto after =
        joined && !done ? parts_.begin() + static_cast<std::ptrdiff_t>(part) + 1 : parts_.end();
    parts_.erase(parts_.begin(), after);
    parts_.insert(parts_.begin(), std::move(again));
    placed_ = placed;
  }

  /// The parts, in order.
  const std::vector<Part>& parts() const { return parts_; }
  std::vector<Part>& parts() { return parts_; }
  /// Hands over the parts, and keeps none: end() holds no more.
  std::vector<Part> release() { return std::move(parts_); }

  /// Where the lines leave the machine; the tool in use aside, when no T word set it.
  const MotionSimulator& end() const { return parts_.back().simulator(); }

 private:
  // Calls `each` with a reader of each record and its line's number, in order, until it
  // returns false. Without numbers, each line is numbered 0. A part may edit the values the
  // reader holds: the next record is read whole.
  template <typename Each>
  static void forEach(const RecordChunks& records, const std::vector<std::uint64_t>& numbers,
                      const Each& each) {
    LineRecordReader reader;
    std::size_t index = 0;
    for (const std::string_view chunk : records.chunks()) {
      for (const char* at = chunk.data(); at < chunk.data() + chunk.size(); ++index) {
        at = reader.read(at);
        if (!each(reader, index < numbers.size() ? numbers[index] : 0)) return;
      }
    }
  }

  MotionSimulator placed_;  // where the lines were followed from
  std::vector<Part> parts_;
};

/// A part of a block's tally of moves (see MoveTally::resume and append).
struct TallyPart : MoveTally {
  void take(const LineRecordReader& record, std::uint64_t) {
    line(record.role(), record.facts(), record.values());
  }
  static bool done() { return false; }
};
using BlockTally = BlockParts<TallyPart>;

/// A part of a block's check of --within, its lines numbered from the block's first.
struct CheckPart : WithinCheck {
  explicit CheckPart(const WithinBox& box) : WithinCheck(box) {}
  void take(const LineRecordReader& record, std::uint64_t number) {
    line(number, record.role(), record.facts(), record.values());
  }
  bool done() const { return !fits(); }
};
using BlockCheck = BlockParts<CheckPart>;

/// Room for records that simulates each one as it is written and keeps none: where the lines
/// before a block leave the machine, for the block's guess.
class SimulatedRecords : public RecordSink {
 public:
  explicit SimulatedRecords(const MotionSimulator& from) {
    // The guess reads the words as the simulation it guesses for, so that the two can meet.
    if (from.readsWordsAsWritten()) simulator_.readWordsAsWritten();
    simulator_.resume(from);
  }
  char* claim(std::size_t most) override;
  void advance(const char* end) override;
  const MotionSimulator& simulator() const { return simulator_; }

 private:
  char room_[LineRecordWriter::kLongest];
  LineRecordReader reader_;
  MotionSimulator simulator_;
  std::vector<Move> moves_;
};

}  // namespace pathwrangle
