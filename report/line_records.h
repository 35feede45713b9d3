#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/modal_state.h"
#include "model/motion.h"

namespace pathwrangle {

/// Lines of words as compact records, for another thread to follow: each line's role and
/// facts, and the values of its words. A record
/// holds the role and facts only when they differ from those of the line before, which in
/// most files they seldom do, and the letters that have values only when they differ too: the
/// records are read on other cores, and the fewer bytes, the fewer cache lines go over. Only
/// the values of kLettersKept are held.
class LineRecordWriter {
 public:
  /// The letters whose values a record holds: those the simulation reads, F for the range of
  /// feeds and S for a spindle's speed. The others (G, M, N...) tell nothing the line's modes
  /// do not, but on a line whose facts are special (firmware settings, dwells), which keeps
  /// all of its letters.
  static constexpr std::uint32_t kLettersKept =
      MotionSimulator::kLettersRead | 1u << ('F' - 'A') | 1u << ('S' - 'A');

  /// The most bytes a record takes.
  static constexpr std::size_t kLongest =
      1 + sizeof(LineRole) + sizeof(LineFacts) + sizeof(std::uint32_t) + 26 * sizeof(float);

  /// Writes the record of a line at `at`; returns the record's end.
  char* write(char* at, const LineRole& role, const LineFacts& facts, const WordValues& values);
  /// The next record holds the role, facts and letters whatever the records before held: a
  /// reader that read other records before it reads it right.
  void restart() { restarted_ = true; }

  /// Writes the record of a line that could not be evaluated (parameters, expressions), which
  /// holds nothing but that, at `at`; returns the record's end.
  char* writeUnevaluated(char* at);

 private:
  LineRole lastRole_{};
  LineFacts lastFacts_{};
  std::uint32_t lastLetters_ = 0;
  bool restarted_ = false;
};

/// Reads the records LineRecordWriter wrote.
class LineRecordReader {
 public:
  /// Reads the record at `at`; returns its end.
  const char* read(const char* at);

  /// True when the record read is of a line not evaluated: the role, facts and values are
  /// then those of the record before.
  bool unevaluated() const { return unevaluated_; }
  const LineRole& role() const { return role_; }
  const LineFacts& facts() const { return facts_; }
  const WordValues& values() const { return values_; }
  /// The values, to be edited in place.
  WordValues* mutableValues() { return &values_; }

 private:
  LineRole role_{};
  LineFacts facts_{};
  std::uint32_t letters_ = 0;
  WordValues values_;
  bool unevaluated_ = false;
};

/// Where the records of lines go: room for one record at a time.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  /// Room for a record of at most `most` bytes.
  virtual char* claim(std::size_t most) = 0;
  /// Ends the record written from claim()'s pointer at `end`.
  virtual void advance(const char* end) = 0;
};

/// Records kept in memory, in chunks of whole records of at most kChunk bytes each.
class RecordChunks : public RecordSink {
 public:
  static constexpr std::size_t kChunk = std::size_t{256} << 10;

  char* claim(std::size_t most) override;
  void advance(const char* end) override;
  /// Empties the chunks, keeping their memory.
  void clear();
  /// The chunks filled so far, each of its records' bytes.
  std::vector<std::string_view> chunks() const;

 private:
  std::vector<std::string> chunks_;
  std::vector<std::size_t> filled_;
  std::size_t used_ = 0;  // chunks in use
};

}  // namespace pathwrangle
