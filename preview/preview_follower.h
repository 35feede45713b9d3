#pragma once

#include <cstddef>
#include <memory>

#include "platform/background_blocks.h"
#include "preview/preview_paths.h"
#include "report/line_records.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"
#include "rewrite/placement.h"
#include "rewrite/scale_factors.h"

namespace pathwrangle {

/// Follows the input's path and the rewritten path of a transformation into a picture: the
/// values of each line's words in the line's modes, as the transformer shows them, and those
/// values edited as the transformer edits the words, so neither text is parsed again. The
/// paths are followed while the rewriting goes on: the input's simulated and drawn on a thread
/// of its own, the rewritten one, drawn finer, on two (one simulates it, the next draws it).
class PreviewFollower : public LineWatch {
 public:
  /// `offsets` and `factors` are the transformer's; `budget` is the picture's (see
  /// PreviewPaths): three quarters of it for the rewritten path, the one the picture is for.
  /// `area`, if not null, is the machine's area that the rewritten path is drawn in.
  PreviewFollower(const Offsets& offsets, const ScaleFactors& factors, std::size_t budget,
                  const WithinBox* area = nullptr);
  ~PreviewFollower() override;

  void line(const LineRole& role, const LineFacts& facts, const WordValues& values) override;
  void unevaluated() override;

  /// Takes the records a LineRecordWatch kept of the lines after those shown so far, in place
  /// of showing them; not to be mixed with line() and unevaluated().
  void addRecords(const RecordChunks& records);

  /// Draws every line shown, and returns once they are drawn.
  void finish();

  /// The paths, complete after finish(): the rewritten path, and the input's underneath it.
  const PreviewPaths& shown() const;
  const PreviewPaths& underneath() const;

 private:
  class Path;
  std::unique_ptr<Path> input_;
  std::unique_ptr<Path> output_;
  LineRecordWriter records_;
  // Last: it stops the threads before the paths go.
  BackgroundBlocks blocks_;
};

}  // namespace pathwrangle
