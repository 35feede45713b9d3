#pragma once

#include <memory>
#include <string>

#include "cli/plan.h"
#include "platform/background_queue.h"
#include "platform/line_reader.h"
#include "report/within_check.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"

namespace pathwrangle {

/// The offsets a transform run applies: those of -t and, with --align or --center, the
/// placing amounts that move the work box of the file, rewritten by those offsets and the
/// factors, to the place asked. The run's input, a regular file open and not read yet, is read
/// for this once on its own, from the file it has open; when it cannot be read, nothing is
/// added, and the rewriting reports why.
Offsets offsetsForRun(const RunPlan& plan, const LineReader& input);

/// The --within check of a transform run that writes a file. A regular file is read again on
/// a thread of its own beside the rewriting, its blocks checked on the workers the rewriting
/// runs on (after it, on the caller's thread, in a run on one thread);
/// standard input is checked on the lines as they are rewritten.
class WithinRun {
 public:
  /// Where the file rewritten with `offsets` first leaves the box, read on its own before
  /// anything is written (for standard output, which cannot take back what it was given);
  /// "" when it fits or cannot be read. The file is read from `input`, the run's input open.
  static std::string checkFirst(const RunPlan& plan, const Offsets& offsets,
                                const LineReader& input);

  /// Follows what `transformer` rewrites with `offsets` from the run's input `input` (a
  /// `regularFile`, checked on its own, or not); `other`, if not null, is a watch that must be
  /// shown the lines too. All must outlive this.
  WithinRun(const RunPlan& plan, const LineTransformer& transformer, const Offsets& offsets,
            LineWatch* other, const LineReader& input, bool regularFile);
  ~WithinRun();
  WithinRun(const WithinRun&) = delete;
  WithinRun& operator=(const WithinRun&) = delete;

  /// The watch to set on the transformer: `other` when the file is checked on its own.
  LineWatch* watch() { return watching_ ? static_cast<LineWatch*>(&both_) : other_; }
  /// True when the check follows the lines the transformer rewrites, one after another, and
  /// not the file on its own.
  bool followsTheLines() const { return watching_; }

  /// Checks every line rewritten: where the result first leaves the box, "" when it fits.
  std::string finish();

 private:
  class Both : public LineWatch {
   public:
    Both(LineWatch* first, LineWatch* second) : first_(first), second_(second) {}
    void line(const LineRole& role, const LineFacts& facts, const WordValues& values) override {
      first_->line(role, facts, values);
      if (second_ != nullptr) second_->line(role, facts, values);
    }

   private:
    LineWatch* first_;
    LineWatch* second_;
  };

  const RunPlan& plan_;
  const Offsets& offsets_;
  const LineReader& input_;
  LineWatch* other_;
  bool watching_;
  std::unique_ptr<WithinWatch> check_;
  Both both_;
  std::string leaving_;  // the reading thread's result
  // The file read again on a thread of its own, with one item, the check; last, so that its
  // thread ends before what it uses goes.
  std::unique_ptr<BackgroundQueue<bool>> reading_;
};

}  // namespace pathwrangle
