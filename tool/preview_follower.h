#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/background_blocks.h"
#include "tool/line_transform.h"
#include "tool/preview_paths.h"

namespace pathwrangle {

/// Follows the input's path and the rewritten path of a transformation into a picture: the
/// values of each line's words before and after its edits, in the line's modes, as the
/// transformer shows them, so neither text is parsed again. The lines go to a thread of
/// their own, which simulates both paths and draws them while the rewriting goes on.
class PreviewFollower : public LineWatch {
 public:
  /// `budget` is each path's (see PreviewPaths).
  explicit PreviewFollower(std::size_t budget);
  ~PreviewFollower() override;

  void line(const LineRole& role, const LineFacts& facts, const WordValues& before,
            const WordValues& after) override;

  /// Draws every line shown, and returns once they are drawn.
  void finish();

  /// The paths, complete after finish(): the rewritten path, and the input's underneath it.
  const PreviewPaths& shown() const;
  const PreviewPaths& underneath() const;

 private:
  struct Paths;
  void follow(std::string_view block);  // on the drawing thread

  std::unique_ptr<Paths> paths_;
  BackgroundBlocks blocks_;  // last: it stops the thread before the paths go
};

}  // namespace pathwrangle
