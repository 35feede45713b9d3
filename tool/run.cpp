#include "tool/run.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <string>

#include "model/GCodeArray.h"
#include "platform/atomic_file.h"
#include "platform/log_line.h"
#include "platform/path.h"
#include "platform/text_file.h"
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

int dumpMode(std::string_view text) {
  printLine("No '-t' or '-s' switch. Dumping information about the gcode:\n");
  std::string report;
  dumpGCodeInformation(text, &report);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}

int transformMode(const Options& options, const std::string& inputPath, std::string_view text) {
  const bool translating = !options.offsets.empty();
  const float factor = effectiveFactor(options.requestedScale);
  const bool scaling = !(factor == 1.0f);
  // A scale that resolves to 100% with nothing to translate still names and reports the
  // file as scaled: that is what was asked for.
  const bool scaledName = scaling || !translating;
  if (!scaling) {
    printLine("Using default scale factor of 100% (aka no scaling). Use -s switch to override");
  }
  const std::string outputPath = outputPathFor(inputPath, scaledName, factor);

  GCodeArray record;
  std::string output;
  output.reserve(text.size() + text.size() / 4 + 64);
  const TransformStats stats =
      transformLines(text, options.offsets, factor, options.keepComments, &record, &output);
  for (std::uint64_t i = 0; i < stats.negativeDirectionalValues; ++i) {
    printLine(kNegativeDirectionalWarning);
  }
  if (stats.unchangedParameterLines > 0) {
    std::printf("Warning: lines with parameters or expressions were left unchanged: %" PRIu64
                "\n",
                stats.unchangedParameterLines);
  }

  std::string error;
  if (!writeFileAtomically(outputPath, output, &error)) {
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

  std::string text;
  std::string error;
  if (!readTextFile(*options.inputPath, &text, &error)) {
    logLine(program, "Error opening input: " + error);
    return 1;
  }
  if (options.requestedScale == 1.0f && options.offsets.empty()) return dumpMode(text);
  return transformMode(options, *options.inputPath, text);
}

}  // namespace pathwrangle
