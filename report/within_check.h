#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "model/modal_state.h"
#include "model/motion.h"
#include "platform/background_blocks.h"
#include "report/line_records.h"
#include "rewrite/in_place_line.h"
#include "rewrite/line_transform.h"
#include "rewrite/placement.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {

/// Follows a program's moves and finds the first that leaves the box of --within: every
/// position the JSON report counts (rapids too, arcs through the quadrant points they pass,
/// in work coordinates), a limit without a unit being in the units of the line.
class WithinCheck {
 public:
  explicit WithinCheck(const WithinBox& box);

  /// Follows line `number` of the program, of modes `role` and `facts` and word values
  /// `values`; nothing once a move has left the box.
  void line(std::uint64_t number, const LineRole& role, const LineFacts& facts,
            const WordValues& values);

  /// Follows a later part of the program from where `before` left the machine (see
  /// MotionSimulator::resume), its lines numbered from the part's first.
  void resume(const MotionSimulator& before) { simulator_.resume(before); }
  /// Where the lines followed leave the machine.
  const MotionSimulator& simulator() const { return simulator_; }
  /// Counts the lines numbered from a part's first from the program's first, `before` lines
  /// earlier.
  void numberFrom(std::uint64_t before) {
    if (leftLine_ != 0) leftLine_ += before;
  }

  bool fits() const { return leftLine_ == 0; }
  /// Where the program first leaves the box, as the one line the run says ("line 1234: X
  /// reaches 231.4, 11.4 beyond 220"); "" when it fits.
  std::string leaving() const;

 private:
  // Checks `point` on the axes `axes`; false, noting where, when it leaves the box.
  bool inside(std::uint64_t number, const Point& point, std::uint8_t axes, bool inches);

  WithinBox box_;
  int checkedAxes_;
  // The limits in millimetres, for millimetre lines [0] and inch lines [1].
  std::array<std::array<double, 3>, 2> lowMm_{};
  std::array<std::array<double, 3>, 2> highMm_{};
  MotionSimulator simulator_;
  std::vector<Move> moves_;
  std::uint64_t leftLine_ = 0;
  int leftAxis_ = 0;
  bool leftHigh_ = false;
  bool leftInches_ = false;
  double leftValue_ = 0.0;  // millimetres
};

/// A WithinCheck of the file a LineTransformer writes, fed by its watch: each line's values
/// are edited as the transformer edits its words, and simulated and checked on a thread of
/// its own while the rewriting goes on.
class WithinWatch : public LineWatch {
 public:
  /// `transformer` (which tells the line numbers) must outlive the watch; `offsets` and
  /// `factors` are its own.
  WithinWatch(const WithinBox& box, const LineTransformer& transformer, const Offsets& offsets,
              const ScaleFactors& factors);
  ~WithinWatch() override;

  void line(const LineRole& role, const LineFacts& facts, const WordValues& values) override;

  /// Checks every line shown, and returns the check.
  const WithinCheck& finish();

 private:
  const LineTransformer& transformer_;
  struct alignas(64) Follower {
    Follower(const WithinBox& box, const Offsets& offsets, const ScaleFactors& factors)
        : check(box), edits(offsets, factors) {}
    WithinCheck check;
    WordEdits edits;
    LineRecordReader records;
  };
  std::unique_ptr<Follower> follower_;
  LineRecordWriter records_;
  BackgroundBlocks blocks_;  // last: it stops the thread before the follower goes
};

/// A WithinCheck of a program as it is, fed piece by piece as the JSON report is: the closing
/// line of a file this tool wrote is left out.
class WithinReader {
 public:
  explicit WithinReader(const WithinBox& box) : check_(box) {}

  /// Takes the next piece of text between line breaks.
  void addLine(std::string_view piece);

  const WithinCheck& check() const { return check_; }
  /// The number of the first line that moves by LinuxCNC's polar words (@, ^), which the check
  /// does not follow; 0 when none did.
  std::uint64_t firstPolarLine() const { return firstPolarLine_; }

 private:
  // Reads `piece` into record_: a line of parameters whose move is known as the kWords line
  // of its literal words.
  CodeLine read(std::string_view piece);
  void run(CodeLine line, std::uint64_t number);

  WithinCheck check_;
  ModalLineReader reader_;
  GCodeArray record_;
  PlacedWords placed_;  // of a line with parameters
  WordValues values_;
  std::uint64_t lines_ = 0;
  std::uint64_t closingLine_ = 0;  // the number of a closing line held back, or 0
  std::uint64_t firstPolarLine_ = 0;
};

}  // namespace pathwrangle
