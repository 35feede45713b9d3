#pragma once

#include "model/modal_state.h"
#include "model/motion.h"
#include "report/line_records.h"
#include "rewrite/line_transform.h"

namespace pathwrangle {

/// Keeps what a transformer shows of its lines as line records in memory (see
/// LineRecordWriter), for a follower to take later, in order with the records of the lines
/// before and after.
class LineRecordWatch : public LineWatch {
 public:
  void line(const LineRole& role, const LineFacts& facts, const WordValues& values) override;
  void unevaluated() override;

  /// Empties the records, for lines that follow others: the first record then holds all a
  /// reader needs, whatever it read before.
  void clear();

  const RecordChunks& records() const { return records_; }

 private:
  RecordChunks records_;
  LineRecordWriter writer_;
};

}  // namespace pathwrangle
