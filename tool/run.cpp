#include "tool/run.h"

#include <algorithm>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <string>

#include "model/GCodeArray.h"
#include "platform/atomic_file.h"
#include "platform/log_line.h"
#include "platform/path.h"
#include "platform/line_reader.h"
#include "tool/bounds_report.h"
#include "tool/line_transform.h"
#include "tool/options.h"
#include "tool/output_name.h"

namespace pathwrangle {
namespace {

void printLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

// Prints `line` `times` times, from a block of many copies: a large file can warn millions of
// times, and one call for each line would cost more than the rewriting.
void printLineRepeatedly(std::string_view line, std::uint64_t times) {
  constexpr std::uint64_t kCopies = 1024;
  std::string block;
  block.reserve((line.size() + 1) * kCopies);
  for (std::uint64_t i = 0; i < std::min(times, kCopies); ++i) {
    block.append(line);
    block.push_back('\n');
  }
  for (; times >= kCopies; times -= kCopies) std::fwrite(block.data(), 1, block.size(), stdout);
  std::fwrite(block.data(), 1, times * (line.size() + 1), stdout);
}

// Output is handed to the file in blocks of about this size.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

int reportReadError(const std::string& program, const LineReader& input) {
  logLine(program, "Error opening input: " + input.error());
  return 1;
}

int dumpMode(const std::string& program, LineReader* input) {
  BoundsMeter meter;
  std::string_view piece;
  while (input->next(&piece)) meter.addLine(piece);
  if (input->failed()) return reportReadError(program, *input);

  printLine("No '-t' or '-s' switch. Dumping information about the gcode:\n");
  std::string report;
  appendBoundsReport(meter.bounds(), &report);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}

// Rewrites the input into the output file block by block. Nothing is printed and nothing is
// renamed into place before the whole input has been read without error, so the run shows
// exactly what it would had it read the whole file first.
int transformMode(const std::string& program, const Options& options, LineReader* input) {
  const bool translating = !options.offsets.empty();
  const float factor = effectiveFactor(options.requestedScale);
  const bool scaling = !(factor == 1.0f);
  // A scale that resolves to 100% with nothing to translate still names and reports the
  // file as scaled: that is what was asked for.
  const bool scaledName = scaling || !translating;
  const std::string outputPath = outputPathFor(*options.inputPath, scaledName, factor);

  AtomicFile output;
  std::string writeError;
  bool writing = output.open(outputPath, &writeError);
  GCodeArray record;
  LineTransformer transformer(options.offsets, factor, options.keepComments, &record);
  transformer.setFlush(kWriteBlock, [&](std::string_view text) {
    // After a failed write the input is still read to its end: a read error is reported in
    // preference, as it would be had the file been read first.
    if (writing) writing = output.write(text, &writeError);
  });
  std::string block;
  block.reserve(kWriteBlock + kWriteBlock / 4);
  std::string_view piece;
  while (input->next(&piece)) transformer.transformLine(piece, input->atFinalPiece(), &block);
  if (input->failed()) return reportReadError(program, *input);
  transformer.finish(&block);
  if (writing) writing = output.write(block, &writeError);

  if (!scaling) {
    printLine("Using default scale factor of 100% (aka no scaling). Use -s switch to override");
  }
  const TransformStats& stats = transformer.stats();
  printLineRepeatedly(kNegativeDirectionalWarning, stats.negativeDirectionalValues);
  if (stats.unchangedParameterLines > 0) {
    std::printf("Warning: lines with parameters or expressions were left unchanged: %" PRIu64
                "\n",
                stats.unchangedParameterLines);
  }
  if (writing) writing = output.commit(&writeError);
  if (!writing) {
    printLine("An error occured while saving the new file.");
    return 1;
  }
  if (translating) printLine("Gcode succesfully translated.");
  if (scaledName) printLine("Gcode succesfully scaled.");
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  const std::string program = argc > 0 && argv[0] != nullptr ? lastPathComponent(argv[0]) : "";
  // A file-size limit then fails the write instead of killing the run, so the temporary file
  // is still removed.
  std::signal(SIGXFSZ, SIG_IGN);
  removeTemporaryFileOnSignals();

  Options options;
  switch (readOptions(argc, argv, &options)) {
    case OptionsResult::kHelp:
      return 0;
    case OptionsResult::kError:
      return 1;
    case OptionsResult::kRun:
      break;
  }
  if (!options.inputPath) {
    std::printf("Usage: %s -i <gcode file> (-h for help)\n", program.c_str());
    return 1;
  }

  LineReader input;
  std::string error;
  if (!input.open(*options.inputPath, &error)) {
    logLine(program, "Error opening input: " + error);
    return 1;
  }
  if (options.requestedScale == 1.0f && options.offsets.empty()) return dumpMode(program, &input);
  return transformMode(program, options, &input);
}

}  // namespace pathwrangle
