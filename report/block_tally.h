#pragma once

#include <cstddef>
#include <vector>

#include "model/motion.h"
#include "report/line_records.h"
#include "report/move_tally.h"

namespace pathwrangle {

/// The moves of one block of a program's lines, tallied from where the machine was guessed to
/// stand at its start, in parts of kLines lines, each from where the one before left it. When
/// the guess was wrong, the lines are tallied again from the true start only until the machine
/// stands where the guess had it at the end of a part: the parts from there on stand as they
/// are.
class BlockTally {
 public:
  static constexpr std::size_t kLines = 1024;

  /// Tallies the lines of `records` from where `placed` left the machine.
  void tally(const RecordChunks& records, const MotionSimulator& placed);

  /// Tallies the lines of `records` (those tally() was given) again from where `placed` left
  /// the machine, unless that is where the tally started.
  void retally(const RecordChunks& records, const MotionSimulator& placed);

  /// The tallies of the parts, in order: each to be appended to the tally of the lines before
  /// (see MoveTally::append).
  const std::vector<MoveTally>& parts() const { return parts_; }

  /// Where the lines leave the machine; the tool in use aside, when no T word set it.
  const MotionSimulator& end() const { return parts_.back().simulator(); }

 private:
  MotionSimulator placed_;  // where the tally started
  std::vector<MoveTally> parts_;
};

/// Room for records that simulates each one as it is written and keeps none: where the lines
/// before a block leave the machine, for the block's guess.
class SimulatedRecords : public RecordSink {
 public:
  explicit SimulatedRecords(const MotionSimulator& from) { simulator_.resume(from); }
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
