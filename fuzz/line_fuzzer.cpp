// Parses one line into words and renders it: the text must be one line of valid UTF-8 for the
// parser, and then the rendered line must be UTF-8, end in a line feed, and, when every value
// is finite, read back into the same words. When the one-pass parser of plain lines takes the
// line, its words must be those of the general parser, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "model/GCodeArray.h"
#include "platform/line_splitter.h"
#include "platform/utf8.h"

namespace {

bool closeEnough(float rendered, float original) {
  // Four decimals, plus the float rounding of the text read back.
  const float tolerance = 0.00005f + std::fabs(original) * 2.4e-7f;
  return std::fabs(rendered - original) <= tolerance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (pathwrangle::firstInvalidUtf8(text) != std::string_view::npos) return 0;
  std::size_t breakLength = 0;
  text = text.substr(0, pathwrangle::findLineBreak(text, 0, &breakLength));

  pathwrangle::GCodeArray line;
  line.parse(text);
  FUZZ_CHECK(text.empty() == (line.count() == 0));
  pathwrangle::GCodeArray plain;
  if (plain.parsePlainWords(text, SIZE_MAX)) {
    FUZZ_CHECK(plain.count() == line.count());
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(line.count()); ++i) {
      FUZZ_CHECK(plain.letterAt(i) == line.letterAt(i));
      const float a = plain.ValueAt(i);
      const float b = line.ValueAt(i);
      FUZZ_CHECK(std::memcmp(&a, &b, sizeof a) == 0);
    }
  }
  const std::string rendered = line.stringValue();
  FUZZ_CHECK(!rendered.empty() && rendered.back() == '\n');
  FUZZ_CHECK(pathwrangle::firstInvalidUtf8(rendered) == std::string_view::npos);

  bool finite = true;
  for (std::uint32_t i = 0; i < line.count(); ++i) {
    finite = finite && std::isfinite(line.ValueAt(static_cast<std::int32_t>(i)));
  }
  if (!finite || line.count() == 0) return 0;
  pathwrangle::GCodeArray again;
  again.parse(std::string_view(rendered).substr(0, rendered.size() - 1));
  FUZZ_CHECK(again.count() == line.count());
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(line.count()); ++i) {
    FUZZ_CHECK(again.letterAt(i) == line.letterAt(i));
    FUZZ_CHECK(closeEnough(again.ValueAt(i), line.ValueAt(i)));
  }
  return 0;
}
