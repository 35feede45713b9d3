#include "tool/run.h"

#include <algorithm>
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
#include "tool/messages.h"
#include "tool/options.h"
#include "tool/plan.h"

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
  logLine(program, std::string(messages::kInputError) + input.error());
  return 1;
}

int dumpMode(const std::string& program, LineReader* input) {
  BoundsMeter meter;
  std::string_view piece;
  while (input->next(&piece)) meter.addLine(piece);
  if (input->failed()) return reportReadError(program, *input);

  printLine(messages::kDumpHeading);
  printLine("");
  std::string report;
  appendBoundsReport(meter.bounds(), &report);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}

// Rewrites the input into the output file block by block. Nothing is printed and nothing is
// renamed into place before the whole input has been read without error, so the run shows
// exactly what it would had it read the whole file first.
int transformMode(const std::string& program, const RunPlan& plan, LineReader* input) {
  AtomicFile output;
  std::string writeError;
  bool writing = output.open(plan.outputPath, &writeError);
  GCodeArray record;
  LineTransformer transformer(plan.offsets, plan.factors, plan.keepComments, &record);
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

  if (!plan.scaling) printLine(messages::kDefaultScale);
  const TransformStats& stats = transformer.stats();
  printLineRepeatedly(messages::kNegativeValue, stats.negativeDirectionalValues);
  if (stats.unchangedParameterLines > 0) {
    std::printf(messages::kParameterLinesFormat,
                static_cast<unsigned long long>(stats.unchangedParameterLines));
  }
  if (writing) writing = output.commit(&writeError);
  if (!writing) {
    printLine(messages::kSaveFailed);
    return 1;
  }
  if (plan.translating) printLine(messages::kTranslated);
  if (plan.scaledName) printLine(messages::kScaled);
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
    std::printf(messages::kUsageFormat, program.c_str());
    return 1;
  }

  LineReader input;
  std::string error;
  if (!input.open(*options.inputPath, &error)) {
    logLine(program, std::string(messages::kInputError) + error);
    return 1;
  }
  const RunPlan plan = planRun(options);
  if (plan.mode == RunPlan::Mode::kDump) return dumpMode(program, &input);
  return transformMode(program, plan, &input);
}

}  // namespace pathwrangle
