// Keeping bytes (-k): any bytes are read in small blocks as pieces and their own line breaks,
// and rewritten in place. The first input bytes choose the settings: four bytes of scale
// factor and a length byte for the offsets text that follows; the rest is the file.
// Properties: the pieces and breaks read are the file again; without offsets and with the
// factor 1 the output is the file; otherwise, unless the run is refused, the output has the
// file's lines and breaks, and its lines differ from the file's only in the digits, points and
// signs of numbers (or, on a line of polar words, in the words that stand for them).
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "model/GCodeArray.h"
#include "platform/line_reader.h"
#include "platform/line_splitter.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"

namespace {

struct Piece {
  std::string text;
  std::string lineBreak;
  bool final;
};

// The file read through a LineReader that keeps bytes, from an in-memory file with a tiny
// block size, so that lines and CR LF pairs are cut at block boundaries.
std::vector<Piece> readKept(std::string_view bytes) {
  std::vector<Piece> pieces;
  const int fd = ::memfd_create("keep-fuzzer", MFD_CLOEXEC);
  if (fd < 0) return pieces;
  if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
    pathwrangle::LineReader reader(16);
    std::string error;
    if (reader.open("/proc/self/fd/" + std::to_string(fd), &error)) {
      reader.keepBytes();
      std::string_view piece;
      while (reader.next(&piece)) {
        pieces.push_back(
            {std::string(piece), std::string(reader.lineBreak()), reader.atFinalPiece()});
      }
      FUZZ_CHECK(!reader.failed());
    }
  }
  ::close(fd);
  return pieces;
}

// The text without the bytes a rewritten number may change; on a line of parameters or
// expressions, also without the brackets and products an edit is wrapped in ("X[[#1+10]*1.5]").
std::string withoutNumbers(std::string_view text) {
  const bool parameters = text.find_first_of("#[") != std::string_view::npos;
  std::string rest;
  for (const char c : text) {
    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+') continue;
    if (parameters && (c == '[' || c == ']' || c == '*')) continue;
    rest.push_back(c);
  }
  return rest;
}

std::vector<std::string_view> plainLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t length = 0;
    const std::size_t found = pathwrangle::findPlainLineBreak(text, start, &length);
    if (found == std::string_view::npos) break;
    lines.push_back(text.substr(start, found + length - start));
    start = found + length;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  float factor;
  std::memcpy(&factor, data, sizeof factor);
  // The tool refuses amounts that are not finite.
  if (!std::isfinite(factor)) factor = 1.0f;
  const std::size_t offsetsLength = std::min<std::size_t>(data[4], size - 5);
  const std::string_view offsetsText(reinterpret_cast<const char*>(data + 5), offsetsLength);
  const std::string_view text(reinterpret_cast<const char*>(data + 5 + offsetsLength),
                              size - 5 - offsetsLength);

  const std::vector<Piece> pieces = readKept(text);
  std::string again;
  for (const Piece& piece : pieces) again += piece.text + piece.lineBreak;
  FUZZ_CHECK(again == text);

  pathwrangle::Offsets offsets;
  if (pathwrangle::offsetsError(offsetsText).empty())
    offsets = pathwrangle::parseOffsets(offsetsText);
  pathwrangle::GCodeArray record;
  pathwrangle::LineTransformer transformer(offsets, factor, false, &record);
  transformer.keepBytes();
  std::string out;
  for (const Piece& piece : pieces) {
    transformer.transformLine(piece.text, piece.lineBreak, piece.final, &out);
  }
  transformer.finish(&out);
  if (offsets.empty() && factor == 1.0f) FUZZ_CHECK(out == text);
  // A refused run writes nothing: what was appended before the refusal is never shown.
  if (transformer.refusedLine() != 0) return 0;
  const std::vector<std::string_view> before = plainLines(text);
  const std::vector<std::string_view> after = plainLines(out);
  FUZZ_CHECK(before.size() == after.size());
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    // A line of polar words whose origin the run moves gets X and Y in their place.
    if (before[i].find_first_of("@^") != std::string_view::npos) continue;
    FUZZ_CHECK(withoutNumbers(before[i]) == withoutNumbers(after[i]));
  }
  return 0;
}
