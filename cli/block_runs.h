#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line_reader.h"
#include "platform/ordered_blocks.h"
#include "preview/preview_follower.h"
#include "report/bounds_report.h"
#include "report/json_report.h"
#include "report/line_records.h"
#include "report/work_box.h"
#include "rewrite/block_transform.h"

namespace pathwrangle {

/// How the input is cut for a run on `threads` threads, smaller when a `picture` is drawn
/// too: blocks of PATHWRANGLE_BLOCK_BYTES when that is set (tests make blocks start anywhere
/// in a small file with it).
BlockCut blockCutFor(unsigned threads, bool picture = false);

/// What a rewriting of a whole input came to, as a LineTransformer that read it all would
/// tell.
struct TransformOutcome {
  TransformStats stats;
  std::uint64_t refusedLine = 0;  ///< the first line refused, from 1; 0 when none was
  LineTransformer::Refusal refusal = LineTransformer::Refusal::kNone;
  /// Why the input could not be read (unreadable, or not UTF-8), or empty.
  std::string readError;
};

/// Rewrites `input` block by block on `threads` threads with transformers from `make` (bytes
/// kept with `keep`), handing the rewritten text to `write` in order (on a thread of its own,
/// or on one thread the caller's, and every call returned before this does), and stops writing
/// at the
/// first refused line or read error, nothing of that block written; after a refused line the
/// rest is still read, and a read error then stands in its place. The closing line is not
/// added.
/// The bytes written, the stats and the refused line are those of one transformer that
/// rewrites the lines one after another.
/// With `preview`, each block's lines are followed into the picture on the block's worker, and
/// added to it in order, on the caller's thread.
TransformOutcome transformInBlocks(LineReader* input, const TransformerMaker& make, bool keep,
                                   unsigned threads, const BlockCut& cut,
                                   const std::function<void(std::string_view)>& write,
                                   PreviewFollower* preview = nullptr);

/// Measures `input` block by block on `threads` threads as one BoundsMeter would, into
/// `*meter` (a new one); false, with `*readError` set, when the input cannot be read.
bool measureInBlocks(LineReader* input, bool keep, unsigned threads, const BlockCut& cut,
                     BoundsMeter* meter, std::string* readError);

/// Reads `input` block by block on `threads` threads into `*report` (a new one, with no
/// observer), as its addLine would; false, with `*readError` set, when the input cannot be
/// read.
bool reportInBlocks(LineReader* input, bool keep, unsigned threads, const BlockCut& cut,
                    JsonReport* report, std::string* readError);

/// Measures `input` rewritten with `offsets` and `factors`, which must neither turn nor mirror
/// the plane, block by block on `threads` threads, as measureResult measures the file (bytes
/// kept with `keep`); nothing when it cannot be read.
std::optional<ResultBoxes> measureRewrittenInBlocks(LineReader* input, const Offsets& offsets,
                                                    const ScaleFactors& factors, bool keep,
                                                    unsigned threads, const BlockCut& cut);

/// Checks `input` rewritten as measureRewrittenInBlocks measures it against the box of
/// --within, as checkResult checks the file: where it first leaves the box, "" when it fits,
/// and nothing when it cannot be read.
std::optional<std::string> checkRewrittenInBlocks(LineReader* input, const Offsets& offsets,
                                                  const ScaleFactors& factors, const WithinBox& box,
                                                  bool keep, unsigned threads, const BlockCut& cut);

}  // namespace pathwrangle
