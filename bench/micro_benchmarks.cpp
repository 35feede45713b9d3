// Micro-benchmarks of the per-line path: word parsing, number rendering, one line
// transformed, the UTF-8 check and the line split.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/GCodeArray.h"
#include "platform/leading_number.h"
#include "platform/line_splitter.h"
#include "platform/number_text.h"
#include "platform/utf8.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"

namespace {

using namespace pathwrangle;

const char* const kLines[] = {
    "G1 X123.456 Y78.901 E0.04512",
    "G0 F9000 X58.92 Y70.01",
    "G2 X-12.5000 Y40.2500 I-10.0000 J0.0000 F1200",
    "G1 Z-1.5000 F300 (plunge)",
    "M104 S215 ; set extruder temperature",
};

// About a megabyte of printer-style lines.
std::string sampleText() {
  // The size is tested before each line is added, so the text ends with a whole line and passes
  // 1,048,576 bytes by less than one line and its break.
  std::string text;
  for (int i = 0; text.size() < (1 << 20); ++i) {
    // The 5 has to match the number of entries in kLines; a larger one would read past the array.
    text += kLines[i % 5];
    text += '\n';
  }
  return text;
}

void BM_ParseLine(benchmark::State& state) {
  GCodeArray line;
  std::size_t bytes = 0;
  // One iteration parses all five lines into the same record, emptied before each. The strlen
  // calls are inside the timed loop too, so their small cost is part of the result.
  for (auto _ : state) {
    for (const char* text : kLines) {
      line.clear();
      line.parse(text);
      bytes += std::strlen(text);
    }
    // Using a result of the parse keeps the compiler from dropping the work as unused.
    benchmark::DoNotOptimize(line.count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ParseLine);

// The one-pass parse that the common plain lines take.
void BM_ParsePlainLine(benchmark::State& state) {
  GCodeArray line;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const char* text : kLines) {
      benchmark::DoNotOptimize(line.parsePlainWords(text, 4096));
      bytes += std::strlen(text);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ParsePlainLine);

void BM_LeadingNumber(benchmark::State& state) {
  const char* const numbers[] = {"123.456", "78.901", "0.04512", "-12.5000", "9000", "1e-3"};
  for (auto _ : state) {
    for (const char* number : numbers) benchmark::DoNotOptimize(leadingNumber(number));
  }
  // The 6 is the number of entries in the array above, so adding or removing a number means
  // changing it here too, or the rate comes out wrong.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 6);
}
BENCHMARK(BM_LeadingNumber);

void BM_RenderFourDecimals(benchmark::State& state) {
  const float values[] = {123.456f, 78.901f, 0.04512f, -12.5f, 9000.25f, -0.0001f};
  char text[kNumberTextCapacity];
  for (auto _ : state) {
    for (const float value : values) benchmark::DoNotOptimize(writeFourDecimals(text, value));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 6);
}
BENCHMARK(BM_RenderFourDecimals);

// A word's number as lines have them: whole G and M codes among fractional coordinates.
void BM_RenderWordNumber(benchmark::State& state) {
  const float values[] = {1.0f, 123.456f, 78.901f, 0.04512f, 104.0f, -12.5f};
  char text[kNumberTextCapacity];
  for (auto _ : state) {
    for (const float value : values) {
      benchmark::DoNotOptimize(writeWordNumber(text, value, false));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 6);
}
BENCHMARK(BM_RenderWordNumber);

void BM_TransformLine(benchmark::State& state) {
  GCodeArray record;
  // The transformer is given the address of `record`, which is declared first and so destroyed
  // after it. Both are built once, outside the timed loop.
  LineTransformer transformer(parseOffsets("x:1,y:-2"), 1.5f, false, &record);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Without this the output would grow with every iteration, and the timing would include ever
    // larger reallocations.
    out.clear();
    for (const char* text : kLines) {
      transformer.transformLine(text, false, &out);
      // The extra byte counts a line break for each line, which the parse benchmarks leave out, so
      // their byte rates differ slightly in basis.
      bytes += std::strlen(text) + 1;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_TransformLine);

void BM_Utf8Check(benchmark::State& state) {
  const std::string text = sampleText();
  for (auto _ : state) benchmark::DoNotOptimize(firstInvalidUtf8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8Check);

void BM_LineSplit(benchmark::State& state) {
  const std::string text = sampleText();
  for (auto _ : state) {
    // A splitter is used up by one pass, so each iteration starts a new one over the same text.
    LineSplitter lines(text);
    std::string_view piece;
    std::size_t count = 0;
    while (lines.next(&piece)) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LineSplit);

}  // namespace

// This defines the program's main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
