// The file cut into blocks and rewritten on several threads, each block from the modes guessed
// for its start: the first input bytes choose the settings (the block size, whether bytes are
// kept, a turn, four bytes of scale factor and a length byte for the offsets text that
// follows); the rest is the file. Properties: the blocks' output, stats and refused line are
// those of one transformer that reads the lines one after another, and so are their extent
// and their JSON report; without a turn, the measure and the --within check of the rewritten
// file in blocks are those of the file read in pieces and followed in order.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/block_runs.h"
#include "fuzz/fuzz_checks.h"
#include "model/GCodeArray.h"
#include "platform/line_reader.h"
#include "report/bounds_report.h"
#include "report/json_report.h"
#include "report/work_box.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"
#include "rewrite/placement.h"

namespace {

// An in-memory file holding `bytes`, opened as the tool opens its input.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("blocks-fuzzer", MFD_CLOEXEC)) {
    ok_ =
        fd_ >= 0 && ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool open(pathwrangle::LineReader* reader, bool keep) const {
    std::string error;
    if (!ok_ || !reader->open(path(), &error)) return false;
    if (keep) reader->keepBytes();
    return true;
  }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
  bool ok_ = false;
};

bool sameBounds(const pathwrangle::UnitBounds& a, const pathwrangle::UnitBounds& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same extent; the sign of a zero aside, which the order of the moves may leave either way.
bool sameBox(const pathwrangle::Box& a, const pathwrangle::Box& b) {
  return a.any == b.any && a.axes == b.axes && a.min == b.min && a.max == b.max;
}

bool sameBoxes(const pathwrangle::MoveTally::Boxes& a, const pathwrangle::MoveTally::Boxes& b) {
  if (a.tools.size() != b.tools.size()) return false;
  for (auto i = a.tools.begin(), j = b.tools.begin(); i != a.tools.end(); ++i, ++j) {
    if (i->first != j->first || !sameBox(i->second, j->second)) return false;
  }
  return sameBox(a.all, b.all) && sameBox(a.cutting, b.cutting) && sameBox(a.rapid, b.rapid) &&
         sameBox(a.extruding, b.extruding);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const std::size_t blockBytes = 1 + std::size_t{data[0]} * 4;
  const bool keep = (data[1] & 1) != 0;
  const bool turn = (data[1] & 2) != 0;
  float factor;
  std::memcpy(&factor, data + 2, sizeof factor);
  // The tool refuses amounts that are not finite.
  if (!std::isfinite(factor)) factor = 1.0f;
  const std::size_t offsetsLength = std::min<std::size_t>(data[6], size - 7);
  const std::string_view offsetsText(reinterpret_cast<const char*>(data + 7), offsetsLength);
  const std::string_view text(reinterpret_cast<const char*>(data + 7 + offsetsLength),
                              size - 7 - offsetsLength);
  pathwrangle::Offsets offsets;
  if (pathwrangle::offsetsError(offsetsText).empty()) {
    offsets = pathwrangle::parseOffsets(offsetsText);
  }
  pathwrangle::ScaleFactors factors = pathwrangle::ScaleFactors::uniform(factor);
  if (turn) {
    pathwrangle::TurnRequest request;
    request.degrees = 30.0;
    request.x.value = 1.0f;
    factors.plane = pathwrangle::PlaneMap::of(request, std::nullopt);
  }
  const pathwrangle::TransformerMaker make = [&](pathwrangle::GCodeArray* record) {
    auto made = std::make_unique<pathwrangle::LineTransformer>(offsets, factors, false, record);
    if (keep) made->keepBytes();
    return made;
  };
  const MemoryFile file(text);

  // One transformer, line after line.
  pathwrangle::LineReader lines(16);
  if (!file.open(&lines, keep)) return 0;
  pathwrangle::GCodeArray record;
  const std::unique_ptr<pathwrangle::LineTransformer> one = make(&record);
  std::string oneOutput;
  std::string_view piece;
  while (one->refusedLine() == 0 && lines.next(&piece)) {
    one->transformLine(piece, lines.lineBreak(), lines.atFinalPiece(), &oneOutput);
  }
  // As the tool does, the rest is read after a refused line.
  while (lines.next(&piece)) {
  }

  pathwrangle::BlockCut cut;
  cut.first = cut.size = blockBytes;
  cut.inFlight = 5;
  pathwrangle::LineReader blocks;
  if (!file.open(&blocks, keep)) return 0;
  std::string blocksOutput;
  const pathwrangle::TransformOutcome outcome = pathwrangle::transformInBlocks(
      &blocks, make, keep, 3, cut, [&](std::string_view text) { blocksOutput.append(text); });
  FUZZ_CHECK(lines.failed() == !outcome.readError.empty());
  if (lines.failed()) {
    FUZZ_CHECK(lines.error() == outcome.readError);
    return 0;
  }
  FUZZ_CHECK(one->refusedLine() == outcome.refusedLine);
  if (outcome.refusedLine != 0) {
    FUZZ_CHECK(one->refusal() == outcome.refusal);
    return 0;
  }
  FUZZ_CHECK(oneOutput == blocksOutput);
  const pathwrangle::TransformStats& stats = one->stats();
  FUZZ_CHECK(stats.negativeDirectionalValues == outcome.stats.negativeDirectionalValues);
  FUZZ_CHECK(stats.firstNegativeDirectionalLine == outcome.stats.firstNegativeDirectionalLine);
  FUZZ_CHECK(stats.unchangedParameterLines == outcome.stats.unchangedParameterLines);
  FUZZ_CHECK(stats.firstUnchangedParameterLine == outcome.stats.firstUnchangedParameterLine);
  FUZZ_CHECK(stats.wrappedWords == outcome.stats.wrappedWords);
  FUZZ_CHECK(stats.firstNurbsLine == outcome.stats.firstNurbsLine);

  // The extent, measured line after line and in blocks.
  pathwrangle::LineReader again(16);
  if (!file.open(&again, keep)) return 0;
  pathwrangle::BoundsMeter meter;
  while (again.next(&piece)) meter.addLine(piece);
  pathwrangle::LineReader measured;
  if (!file.open(&measured, keep)) return 0;
  pathwrangle::BoundsMeter inBlocks;
  std::string error;
  FUZZ_CHECK(pathwrangle::measureInBlocks(&measured, keep, 3, cut, &inBlocks, &error));
  FUZZ_CHECK(sameBounds(meter.bounds(), inBlocks.bounds()));

  // The JSON report, read line after line and in blocks.
  pathwrangle::LineReader json(16);
  if (!file.open(&json, keep)) return 0;
  pathwrangle::JsonReport report;
  report.readWordsAsWritten();
  while (json.next(&piece)) report.addLine(piece, json.atFinalPiece());
  pathwrangle::LineReader reported;
  if (!file.open(&reported, keep)) return 0;
  pathwrangle::JsonReport reportInBlocks;
  reportInBlocks.readWordsAsWritten();
  FUZZ_CHECK(pathwrangle::reportInBlocks(&reported, keep, 3, cut, &reportInBlocks, &error));
  FUZZ_CHECK(report.text("file") == reportInBlocks.text("file"));

  // The rewritten file measured and checked with modes followed in order (on two threads and on one), and in blocks on three.
  if (turn) return 0;
  const std::optional<pathwrangle::ResultBoxes> pieces =
      pathwrangle::measureResult(file.path(), offsets, factors, keep, 2, cut);
  pathwrangle::LineReader placed;
  if (!file.open(&placed, keep)) return 0;
  const std::optional<pathwrangle::ResultBoxes> placedInBlocks =
      pathwrangle::measureRewrittenInBlocks(&placed, offsets, factors, keep, 3, cut);
  FUZZ_CHECK(pieces.has_value() == placedInBlocks.has_value());
  if (pieces) {
    FUZZ_CHECK(sameBoxes(pieces->boxes, placedInBlocks->boxes));
    FUZZ_CHECK(pieces->sawE == placedInBlocks->sawE && pieces->inches == placedInBlocks->inches);
  }
  std::string why;
  const std::optional<pathwrangle::WithinBox> box =
      pathwrangle::readWithin("-20:20,-20:20,-5:5", &why);
  FUZZ_CHECK(box.has_value());
  const std::optional<std::string> checked =
      pathwrangle::checkResult(file.path(), offsets, factors, *box, keep, 1, cut);
  pathwrangle::LineReader within;
  if (!file.open(&within, keep)) return 0;
  FUZZ_CHECK(checked ==
             pathwrangle::checkRewrittenInBlocks(&within, offsets, factors, *box, keep, 3, cut));
  return 0;
}
