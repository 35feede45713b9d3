// The whole text path in memory: the UTF-8 check, the line split (of the whole text, and of a
// file read in small blocks), the transformation, the bounds report, the JSON report and the
// preview picture. The first input bytes choose the settings: a flags byte (keep comments;
// with or without offsets; with or without a picture), four bytes of scale factor, and a
// length byte for the offsets text that follows; the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "model/GCodeArray.h"
#include "platform/line_reader.h"
#include "platform/line_splitter.h"
#include "platform/utf8.h"
#include "report/bounds_report.h"
#include "report/json_report.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"
#include "preview/svg_preview.h"
#include "texts/messages.h"

namespace {

std::vector<std::string> piecesOf(std::string_view text) {
  std::vector<std::string> pieces;
  pathwrangle::LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) pieces.emplace_back(piece);
  return pieces;
}

// Reads the bytes through LineReader from an in-memory file with a tiny block size, so that
// lines, breaks and characters are cut at block boundaries.
void checkBlockReading(std::string_view bytes, bool valid, const std::vector<std::string>& pieces) {
  const int fd = ::memfd_create("text-fuzzer", MFD_CLOEXEC);
  if (fd < 0) return;
  if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
    pathwrangle::LineReader reader(16);
    std::string error;
    if (reader.open("/proc/self/fd/" + std::to_string(fd), &error)) {
      std::vector<std::string> read;
      std::string_view piece;
      while (reader.next(&piece)) read.emplace_back(piece);
      FUZZ_CHECK(reader.failed() == !valid);
      if (valid) FUZZ_CHECK(read == pieces);
    }
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const bool keepComments = (data[0] & 1) != 0;
  const bool withOffsets = (data[0] & 2) != 0;
  // The picture's grid costs milliseconds to set up: only some inputs draw one.
  const bool withPreview = (data[0] & 4) != 0;
  float factor;
  std::memcpy(&factor, data + 1, sizeof factor);
  const std::size_t offsetsLength = std::min<std::size_t>(data[5], size - 6);
  const std::string_view offsetsText(reinterpret_cast<const char*>(data + 6), offsetsLength);
  std::string_view text(reinterpret_cast<const char*>(data + 6 + offsetsLength),
                        size - 6 - offsetsLength);

  const bool valid = pathwrangle::firstInvalidUtf8(text) == std::string_view::npos;
  std::string_view withoutMark = text;
  if (valid && withoutMark.substr(0, 3) == "\xEF\xBB\xBF") withoutMark.remove_prefix(3);
  const std::vector<std::string> pieces = piecesOf(withoutMark);
  checkBlockReading(text, valid, pieces);
  if (!valid || pathwrangle::firstInvalidUtf8(offsetsText) != std::string_view::npos) return 0;

  const pathwrangle::Offsets offsets =
      withOffsets ? pathwrangle::parseOffsets(offsetsText) : pathwrangle::Offsets{};
  pathwrangle::GCodeArray record;
  std::string output;
  // As transformLines does, but keeping the transformer to ask whether it refused a line (a
  // polar move it cannot place, say): a refused run writes nothing, so its lines are not counted.
  pathwrangle::LineTransformer transformer(offsets, pathwrangle::ScaleFactors::uniform(factor),
                                           keepComments, &record);
  {
    pathwrangle::LineSplitter lines(withoutMark);
    std::string_view piece;
    while (lines.next(&piece)) transformer.transformLine(piece, lines.atFinalPiece(), &output);
    transformer.finish(&output);
  }
  const bool refused = transformer.refusal() != pathwrangle::LineTransformer::Refusal::kNone;
  FUZZ_CHECK(output.size() >= 8 && output.compare(output.size() - 8, 8, "G1 X0 Y0") == 0);
  FUZZ_CHECK(pathwrangle::firstInvalidUtf8(output) == std::string_view::npos);

  // Every line the output holds comes from one piece of the input: with comments kept, every
  // piece gives exactly one, but for a final piece that is empty or an earlier closing line.
  std::size_t outputLines = 0;
  for (const char c : output) outputLines += c == '\n';
  std::size_t expected = pieces.size();
  if (pieces.back().empty() || pieces.back() == "G1 X0 Y0") --expected;
  if (keepComments && !refused) {
    FUZZ_CHECK(outputLines == expected);
  } else {
    FUZZ_CHECK(outputLines <= expected);
  }

  std::string report;
  pathwrangle::dumpGCodeInformation(withoutMark, &report);
  std::size_t reportLines = 0;
  for (const char c : report) reportLines += c == '\n';
  // Six lines, one of them in place of an axis no move gave and one more for mixed units, or
  // the one line of a file without moves.
  FUZZ_CHECK(!report.empty() && report.back() == '\n');
  if (report != std::string(pathwrangle::messages::kNoMoves) + "\n") {
    FUZZ_CHECK(reportLines >= 4 && reportLines <= 7);
    FUZZ_CHECK(report.rfind("Min X-offset value: ", 0) == 0 ||
               report.rfind("Min Y-offset value: ", 0) == 0);
  }

  // The JSON report is valid JSON, and the picture of the same moves is bounded and whole.
  pathwrangle::JsonReport json;
  pathwrangle::PreviewPaths preview(pathwrangle::PreviewPaths::Layer::kShown, std::size_t{3}
                                                                                   << 20);
  if (withPreview) {
    json.setMoveObserver(
        [&](const pathwrangle::Move& move, bool printing) { preview.draw(move, printing); });
  }
  pathwrangle::LineSplitter lines(withoutMark);
  std::string_view piece;
  while (lines.next(&piece)) json.addLine(piece, lines.atFinalPiece());
  FUZZ_CHECK(nlohmann::json::accept(json.text("fuzz")));
  if (withPreview) {
    const std::string svg = pathwrangle::svgPicture("fuzz", preview, nullptr);
    FUZZ_CHECK(svg.size() < (std::size_t{8} << 20) && svg.rfind("</svg>\n") == svg.size() - 7);
  }
  return 0;
}
