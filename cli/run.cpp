#include "cli/run.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "cli/block_runs.h"
#include "cli/console.h"
#include "cli/options.h"
#include "cli/placement_run.h"
#include "cli/plan.h"
#include "cli/turn_run.h"
#include "model/GCodeArray.h"
#include "platform/atomic_file.h"
#include "platform/background_lines.h"
#include "platform/block_passes.h"
#include "platform/file_lock.h"
#include "platform/line_reader.h"
#include "platform/log_line.h"
#include "platform/number_text.h"
#include "platform/output_file.h"
#include "platform/path.h"
#include "platform/stream_output.h"
#include "preview/preview_follower.h"
#include "preview/preview_paths.h"
#include "preview/svg_preview.h"
#include "report/bounds_report.h"
#include "report/json_report.h"
#include "report/within_check.h"
#include "rewrite/line_transform.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// Output is handed to the file in blocks of about this size.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

// The file's first bytes when a slicer wrote binary G-code.
constexpr std::string_view kBinaryGCodeMagic = "GCDE";

// How error messages name standard input.
constexpr const char* kStandardInputName = "standard input";

// Logs why the input cannot be read, in the one line every such failure has; returns 1.
int inputError(const std::string& program, const std::string& why) {
  logLine(program, std::string(messages::kInputError) + why);
  return 1;
}

int refuse(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  return 1;
}

// The path data a picture holds before it is drawn coarser than a pixel, shared by its paths.
constexpr std::size_t kPictureBudget = std::size_t{7} << 19;

// Writes the picture of -g, if asked for; 0, or 1 after saying why it could not be written,
// and then `whereTheGCodeIs`, if any.
int writePreview(const std::string& program, const RunPlan& plan, const PreviewPaths& shown,
                 const PreviewPaths* underneath, const std::string& shownPath,
                 const std::optional<JobEstimate::Result>& estimate,
                 const std::string& whereTheGCodeIs = "") {
  if (plan.previewPath.empty()) return 0;
  std::string error;
  if (writeOutputFile(plan.previewPath,
                      svgPicture(lastPathComponent(shownPath), shown, underneath,
                                 estimate ? &*estimate : nullptr),
                      &error)) {
    return 0;
  }
  return refuse(program, std::string(messages::kPreviewFailed) + error + whereTheGCodeIs);
}

// A notice made from a printf format of one line and its two counts.
void noticeCounts(const Console& console, const char* format, std::uint64_t first,
                  std::uint64_t second = 0) {
  char line[160];
  std::snprintf(line, sizeof line, format, static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(second));
  console.notice(std::string_view(line).substr(0, std::string_view(line).find('\n')));
}

// The amounts --align or --center moved the job by, as "X12.5 Y-3.2".
std::string placingShift(const Offsets& offsets) {
  std::string shift;
  for (const Offset& offset : offsets) {
    if (!offset.placing) continue;
    char number[kNumberTextCapacity];
    if (!shift.empty()) shift += ' ';
    shift += offset.letter();
    shift.append(number, writeShortestFixed(number, offset.value()));
  }
  return shift;
}

// Says whether the job measured in dump mode fits the box of --within; the status of the run.
int sayWhetherItFits(const std::string& program, const RunPlan& plan, const WithinReader& read) {
  const WithinCheck& check = read.check();
  if (!check.fits()) return refuse(program, check.leaving());
  // A move the check cannot follow may leave the box: it cannot be said to fit.
  if (read.firstPolarLine() != 0)
    return refuse(program, messages::polarPlaced(read.firstPolarLine()));
  // After the JSON report, standard output holds JSON only; with -w a slicer shows standard
  // error alone.
  Console(false, plan.json || plan.messagesToStandardError)
      .report(std::string(messages::kFits) + "\n");
  return 0;
}

// The limits a slicer wrote at the end of the input, when it is a file that can be read from its
// end: PrusaSlicer's settings block, some 20 KB.
LimitValues slicerLimitsOf(const RunPlan& plan, const LineReader& input) {
  constexpr std::size_t kTail = 256 << 10;
  // Only a plain file: a FIFO or a device cannot be read from its end, nor read twice.
  if (plan.inputPath == kStandardStream || !input.isRegularFile()) return {};
  return slicerSettingsLimits(input.tail(kTail));
}

// Dump mode's reading of the lines one after another: the text report's measure (on a thread
// of its own when given one), the JSON report and the --within check, each as asked.
class DumpLines {
 public:
  DumpLines(BoundsMeter* meter, BackgroundLines* metered, JsonReport* report, WithinReader* within)
      : meter_(meter), metered_(metered), report_(report), within_(within) {}

  bool stopped() const { return false; }
  void line(std::string_view piece, std::string_view, bool finalPiece) {
    if (within_) within_->addLine(piece);
    if (metered_) {
      metered_->addPiece(piece, finalPiece);
    } else if (meter_) {
      meter_->addLine(piece);
    }
    if (report_) report_->addLine(piece, finalPiece);
  }

 private:
  BoundsMeter* meter_;  // null when the report is JSON
  BackgroundLines* metered_;
  JsonReport* report_;
  WithinReader* within_;
};

int dumpMode(const std::string& program, const RunPlan& plan, LineReader* input) {
  BoundsMeter meter;
  // The JSON report's simulation serves the picture too.
  std::unique_ptr<JsonReport> report;
  PreviewPaths shown(PreviewPaths::Layer::kShown, kPictureBudget);
  if (plan.json || !plan.previewPath.empty()) {
    report = std::make_unique<JsonReport>();
    if (plan.json) report->readWordsAsWritten();
    report->estimate(slicerLimitsOf(plan, *input), plan.limits, plan.threads);
    if (!plan.previewPath.empty()) {
      if (plan.within) shown.setArea(*plan.within);
      // Called after the line's run: the report's simulator is in the line's units.
      report->setMoveObserver([&](const Move& move, bool printing) {
        shown.draw(move, printing, report->simulator().millimetres(1.0f) != 1.0);
      });
      report->setUnevaluatedObserver([&] { shown.unevaluated(); });
    }
  }
  // With the picture, the text report's lines are read on a thread of their own too.
  std::unique_ptr<BackgroundLines> metered;
  if (report && !plan.json) {
    metered = std::make_unique<BackgroundLines>(
        [&meter](std::string_view piece, bool) { meter.addLine(piece); });
  }
  std::unique_ptr<WithinReader> within;
  if (plan.within) within = std::make_unique<WithinReader>(*plan.within);
  // The picture and --within follow the lines one after another.
  if (plan.threads > 1 && !within && plan.previewPath.empty()) {
    std::string error;
    const BlockCut cut = blockCutFor(plan.threads);
    const bool read = plan.json
                          ? reportInBlocks(input, plan.keep, plan.threads, cut, &*report, &error)
                          : measureInBlocks(input, plan.keep, plan.threads, cut, &meter, &error);
    if (!read) return inputError(program, error);
  } else {
    DumpLines lines(plan.json ? nullptr : &meter, metered.get(), report.get(), within.get());
    std::string error;
    if (!runInOrder(input, lines, &error)) return inputError(program, error);
  }
  if (metered) metered->finish();
  if (report) {
    report->finish();
    shown.setUnits(report->simulator().usedInches(), report->simulator().usedMillimetres());
  }
  // Dump mode only checks: a job that leaves the box of --within gets its picture too, which
  // shows where it leaves.
  if (writePreview(program, plan, shown, nullptr, plan.inputPath,
                   report ? report->estimateResult() : std::nullopt) != 0) {
    return 1;
  }
  if (plan.inPlaceUnused) {
    Console(plan.quiet, true).notice(messages::nothingToRewrite(plan.inputPath));
  }
  if (plan.json) {
    Console(false, false).report(report->text(plan.inputPath));
  } else if (!plan.inPlaceUnused) {
    const Console console(plan.quiet, false);
    console.notice(messages::kDumpHeading);
    console.notice("");
    std::string text;
    appendBoundsReport(meter.bounds(), &text);
    console.report(text);
  }
  if (within) return sayWhetherItFits(program, plan, *within);
  return 0;
}

// Where the rewritten text goes: standard output, or a file replaced whole when committed
// (or a device or FIFO written through), as OutputFile decides by what is there.
// A file rewritten in place is locked by the run from before it is read (`inPlace`); any other
// file is locked from here until it is in place, so that runs writing one file take turns.
class Destination {
 public:
  Destination(const RunPlan& plan, const FileLock& inPlace) {
    if (plan.output == RunPlan::Output::kStandardOutput) {
      stream_ = std::make_unique<StreamOutput>(STDOUT_FILENO, "standard output");
      return;
    }
    file_ = std::make_unique<OutputFile>();
    if (plan.output == RunPlan::Output::kInPlace && inPlace.known()) {
      file_->lockedByCaller(inPlace.identity());
    } else {
      file_->lockWhileWriting();
    }
    ok_ = file_->open(plan.outputPath, &error_);
  }

  // After a failure, later writes do nothing: the input is still read to its end, so that a
  // read error is reported in preference, as it would be had the file been read first.
  void write(std::string_view text) {
    if (ok_) ok_ = stream_ ? stream_->write(text, &error_) : file_->write(text, &error_);
  }

  bool commit() {
    if (ok_ && file_) ok_ = file_->commit(&error_);
    return ok_;
  }

  /// False once a step has failed.
  bool ok() const { return ok_; }
  /// Why a step failed: the file and the system's reason.
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<OutputFile> file_;
  std::unique_ptr<StreamOutput> stream_;
  bool ok_ = true;
  std::string error_;
};

// The number of the first line of `input` that holds an arc outside the XY plane, or 0.
std::uint64_t firstArcOutsideXy(LineReader* input) {
  ModalLineReader reader;
  GCodeArray record;
  std::string_view piece;
  for (std::uint64_t line = 1; input->next(&piece); ++line) {
    if (reader.readAndEnter(piece, &record).kind == LineKind::kWords &&
        reader.role().arcOutsideXy(reader.facts())) {
      return line;
    }
  }
  return 0;
}

// The rewriting of a run on one thread, line after line: what the transformer flushes goes
// out as it is made, up to the line it refuses.
class RewrittenLines {
 public:
  RewrittenLines(LineTransformer* transformer, std::string* block)
      : transformer_(transformer), block_(block) {}

  bool stopped() const { return transformer_->refusedLine() != 0; }
  void line(std::string_view piece, std::string_view lineBreak, bool finalPiece) {
    transformer_->transformLine(piece, lineBreak, finalPiece, block_);
  }

 private:
  LineTransformer* transformer_;
  std::string* block_;
};

// True when the run of `plan` on `input`, refused for `why`, goes through once it follows where
// the tool stands: a polar word that counts from there, in a file that can be read again and
// an output that has been given nothing yet.
bool passesFollowingPositions(const RunPlan& plan, const LineReader& input,
                              LineTransformer::Refusal why) {
  return why == LineTransformer::Refusal::kPolarPosition && !plan.followPositions &&
         input.isRegularFile() && plan.inputPath != kStandardStream &&
         plan.output != RunPlan::Output::kStandardOutput;
}

// Rewrites the input block by block; sets `*followPositions` instead, printing and writing
// nothing, when the run goes through only if it follows where the tool stands. Nothing is printed
// and no file is renamed into place before the whole input has been read without error, so the run
// shows exactly what it would had it read the whole file first; only standard output has the lines
// as they are made.
int transformOnce(const std::string& program, const RunPlan& plan, LineReader* input,
                  const FileLock& inPlaceLock, bool* followPositions) {
  // Standard output cannot take back what it was given, so a refusal that may come late in
  // the file is looked for first, where the file can be read twice.
  if (plan.planar && plan.output == RunPlan::Output::kStandardOutput && input->isRegularFile()) {
    LineReader again;
    std::string error;
    if (openAgainAsPlanned(plan, *input, &again, &error)) {
      const std::uint64_t line = firstArcOutsideXy(&again);
      if (line != 0) return refuse(program, messages::planarArc(line));
    }
  }
  if (plan.output == RunPlan::Output::kStandardOutput && input->isRegularFile()) {
    const std::string refusal = refusalBeforeStreaming(plan, *input, followPositions);
    if (!refusal.empty()) return refuse(program, refusal);
    if (*followPositions) return 0;
  }
  const Offsets offsets = offsetsForRun(plan, *input);
  if (plan.within && plan.output == RunPlan::Output::kStandardOutput) {
    const std::string leaving = WithinRun::checkFirst(plan, offsets, *input);
    if (!leaving.empty()) return refuse(program, leaving);
  }
  Destination output(plan, inPlaceLock);
  const TransformerMaker make = [&](GCodeArray* record) {
    auto made = plannedTransformer(plan, offsets, record);
    setScaleTraps(plan, made.get());
    return made;
  };
  GCodeArray record;
  const std::unique_ptr<LineTransformer> made = make(&record);
  LineTransformer& transformer = *made;
  std::unique_ptr<PreviewFollower> preview;
  if (!plan.previewPath.empty()) {
    preview = std::make_unique<PreviewFollower>(offsets, plan.factors, kPictureBudget,
                                                plan.within ? &*plan.within : nullptr,
                                                plan.threads);
    transformer.setWatch(preview.get());
  }
  std::unique_ptr<WithinRun> within;
  if (plan.within && plan.output != RunPlan::Output::kStandardOutput) {
    within =
        std::make_unique<WithinRun>(plan, transformer, offsets, preview.get(), *input,
                                    input->isRegularFile() && plan.inputPath != kStandardStream);
    transformer.setWatch(within->watch());
  }
  // The JSON report reads the rewritten text as it is written, in chunks that may end within a
  // line, on a thread of its own. The picture's legend takes its estimate; without it, the
  // picture estimates the job's time from the rewritten moves it follows.
  std::unique_ptr<JsonReport> report;
  std::unique_ptr<BackgroundLines> rewritten;
  if (preview && !plan.json) {
    preview->estimate(slicerLimitsOf(plan, *input), plan.limits, plan.threads);
  }
  if (plan.json) {
    report = std::make_unique<JsonReport>();
    report->readWordsAsWritten();
    report->estimate(slicerLimitsOf(plan, *input), plan.limits, plan.threads);
    rewritten = std::make_unique<BackgroundLines>(
        [&report](std::string_view piece, bool finalPiece) { report->addLine(piece, finalPiece); },
        plan.keep);
  }
  const auto write = [&](std::string_view text) {
    output.write(text);
    if (rewritten) rewritten->addText(text);
  };
  TransformStats stats;
  // The lines --within follows, from standard input, are shown to it one after another.
  if (plan.threads > 1 && (!within || !within->followsTheLines())) {
    const TransformOutcome outcome = transformInBlocks(
        input, make, plan.keep, plan.threads, blockCutFor(plan.threads, preview != nullptr), write,
        preview.get());
    if (!outcome.readError.empty()) return inputError(program, outcome.readError);
    if (outcome.refusedLine != 0) {
      *followPositions = passesFollowingPositions(plan, *input, outcome.refusal);
      if (*followPositions) return 0;
      return refuse(program, refusalMessage(outcome.refusal, outcome.refusedLine));
    }
    std::string closing;
    transformer.finish(&closing);
    write(closing);
    stats = outcome.stats;
  } else {
    transformer.setFlush(kWriteBlock, write);
    std::string block;
    block.reserve(kWriteBlock + kWriteBlock / 4);
    RewrittenLines lines(&transformer, &block);
    // A refusal is said only of a file that reads to its end: one that cannot be read is
    // reported as such, as it would be had the file been read first.
    std::string error;
    if (!runInOrder(input, lines, &error)) return inputError(program, error);
    if (transformer.refusedLine() != 0) {
      *followPositions = passesFollowingPositions(plan, *input, transformer.refusal());
      if (*followPositions) return 0;
      const std::uint64_t line = transformer.refusedLine();
      return refuse(program, refusalMessage(transformer.refusal(), line));
    }
    transformer.finish(&block);
    write(block);
    stats = transformer.stats();
  }
  if (within) {
    const std::string leaving = within->finish();
    if (!leaving.empty()) return refuse(program, leaving);
  }

  const Console console(plan.quiet, plan.messagesToStandardError);
  if (plan.defaultScaleNotice) console.notice(messages::kDefaultScale);
  // One warning and a count, not a line for each of millions of values.
  if (stats.negativeDirectionalValues > 0) {
    console.notice(messages::kNegativeValue);
    console.notice(messages::negativeValuesScaled(stats.negativeDirectionalValues,
                                                  stats.firstNegativeDirectionalLine));
  }
  if (stats.unchangedParameterLines > 0) {
    noticeCounts(console, messages::kParameterLinesFormat, stats.unchangedParameterLines,
                 stats.firstUnchangedParameterLine);
  }
  if (stats.wrappedWords > 0) {
    noticeCounts(console, messages::kWrappedWordsFormat, stats.wrappedWords);
  }
  if (stats.sawExtrusion) console.notice(messages::kExtrusionNotScaled);
  if (!stats.routineLines.empty()) console.notice(messages::routinesKept(stats.routineLines));
  if (stats.sawCutting) console.notice(messages::kMirrorReversesCuts);
  if (stats.firstNurbsLine > 0) {
    noticeCounts(console, messages::kNurbsLinesFormat, stats.firstNurbsLine);
  }
  // The picture follows the G-code output, except in place: there the file is put in place
  // last, only when all else has gone well, so that the status tells the slicer whether the
  // file was rewritten.
  // A device or FIFO written through names no file the picture shows: the input's name then.
  const std::string shown = plan.output == RunPlan::Output::kStandardOutput ||
                                    examineOutput(plan.outputPath).kind ==
                                        OutputTarget::Kind::kWriteThrough
                                ? plan.inputPath
                                : plan.outputPath;
  const bool inPlace = plan.output == RunPlan::Output::kInPlace;
  const auto picture = [&] {
    if (!preview) return 0;
    preview->finish();
    std::optional<JobEstimate::Result> estimate = preview->estimateResult();
    if (rewritten) {
      rewritten->finish();
      estimate = report->estimateResult();
    }
    // Out of place, the G-code is already where it goes when the picture fails.
    const std::string where = inPlace ? messages::inputLeftAsItWas(plan.inputPath)
                              : plan.output == RunPlan::Output::kStandardOutput
                                  ? messages::gcodeWrittenAnyway("standard output")
                                  : messages::gcodeWrittenAnyway("'" + plan.outputPath + "'");
    return writePreview(program, plan, preview->shown(), &preview->underneath(), shown, estimate,
                        where);
  };
  if (inPlace && output.ok() && picture() != 0) return 1;
  if (!output.commit()) {
    console.error(messages::kSaveFailed);
    // The reason, where a slicer shows it, whichever stream the message went to.
    refuse(program, output.error());
    return 1;
  }
  if (!inPlace && picture() != 0) return 1;
  if (plan.json) {
    rewritten->finish();
    Console(false, false).report(report->text(plan.outputPath));
    return 0;
  }
  if (plan.translating) console.notice(messages::kTranslated);
  if (plan.scaledName) console.notice(messages::kScaled);
  if (plan.place) console.notice(messages::placed(placingShift(offsets)));
  if (plan.turning) console.notice(messages::kTurned);
  if (plan.mirroring) console.notice(messages::kMirrored);
  return 0;
}

// Rewrites the input (see transformOnce), reading it a second time where the first found that
// polar words need the tool's position followed from the start.
int transformMode(const std::string& program, const RunPlan& plan, LineReader* input,
                  const FileLock& inPlaceLock) {
  bool followPositions = false;
  const int status = transformOnce(program, plan, input, inPlaceLock, &followPositions);
  if (!followPositions) return status;
  RunPlan following = plan;
  following.followPositions = true;
  LineReader again;
  std::string error;
  if (!openAgainAsPlanned(plan, *input, &again, &error)) return inputError(program, error);
  bool stillFollowing = false;
  return transformOnce(program, following, &again, inPlaceLock, &stillFollowing);
}

// True when the picture of -g would replace the input or the rewritten file.
bool previewOverwritesGCode(const RunPlan& plan, const InputFacts& input) {
  if (plan.previewPath.empty()) return false;
  if (!input.standardInput && sameFile(plan.previewPath, plan.inputPath)) return true;
  return plan.mode == RunPlan::Mode::kTransform &&
         plan.output != RunPlan::Output::kStandardOutput &&
         sameFile(plan.previewPath, plan.outputPath);
}

// Why an output of the plan may not be written at all (a folder, say), or empty when each
// may: said before anything is read or written.
std::string outputRefusal(const RunPlan& plan) {
  if (plan.mode == RunPlan::Mode::kTransform && plan.output == RunPlan::Output::kFile) {
    const OutputTarget target = examineOutput(plan.outputPath);
    if (target.kind == OutputTarget::Kind::kRefused) return target.why;
  }
  if (!plan.previewPath.empty()) {
    const OutputTarget target = examineOutput(plan.previewPath);
    if (target.kind == OutputTarget::Kind::kRefused) {
      return std::string(messages::kPreviewFailed) + target.why;
    }
  }
  return "";
}

// The run; `*inPlace` tells whether it came to rewrite its input in place.
int runOnce(int argc, char** argv, bool* inPlace) {
  const std::string program = argc > 0 && argv[0] != nullptr ? lastPathComponent(argv[0]) : "";
  // A file-size limit then fails the write instead of killing the run, so the temporary file
  // is still removed.
  std::signal(SIGXFSZ, SIG_IGN);
  removeTemporaryFileOnSignals();

  Options options;
  switch (readOptions(argc, argv, &options)) {
    case OptionsResult::kHelp:
    case OptionsResult::kVersion:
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
  // The path that -o names as standard output itself is standard output, as "-" is.
  if (options.outputPath && *options.outputPath != kStandardStream &&
      isStandardOutput(*options.outputPath)) {
    options.outputPath = std::string(kStandardStream);
  }
  // Held from before the input is read until the rewritten file is in place.
  FileLock inPlaceLock;
  if (options.inPlace && rewrites(options)) {
    // Opening a FIFO to read it would wait for a writer: what it is decides first.
    if (examineOutput(*options.inputPath).kind == OutputTarget::Kind::kWriteThrough) {
      return refuse(program, std::string(messages::kInPlaceNeedsAFile));
    }
    // A file the caller may not write is not theirs to replace, though the folder may let a
    // rename do it.
    std::string error;
    if (*options.inputPath != kStandardStream &&
        !inPlaceLock.lock(*options.inputPath, FileLock::Access::kWrite, &error)) {
      return refuse(program, error);
    }
    // A message that cannot be printed must not end a run whose status tells the rewrite.
    std::signal(SIGPIPE, SIG_IGN);
  }

  LineReader input;
  InputFacts facts;
  facts.standardInput = *options.inputPath == kStandardStream;
  if (facts.standardInput) {
    input.openStandardInput(kStandardInputName);
  } else {
    std::string error;
    if (!input.open(*options.inputPath, &error)) return inputError(program, error);
    facts.resolvedPath = resolvedPath(*options.inputPath);
  }
  facts.regularFile = input.isRegularFile();
  const RunPlan plan = planRun(options, facts);
  if (!plan.refusal.empty()) return refuse(program, plan.refusal);
  *inPlace = plan.output == RunPlan::Output::kInPlace;
  if (const std::string why = outputRefusal(plan); !why.empty()) return refuse(program, why);
  if (plan.keep) input.keepBytes();
  if (previewOverwritesGCode(plan, facts)) {
    return refuse(program, std::string(messages::kPreviewOverInput));
  }
  if (input.startsWith(kBinaryGCodeMagic)) {
    return inputError(
        program, messages::binaryGCode(facts.standardInput ? kStandardInputName : plan.inputPath));
  }
  if (plan.planarUnused)
    Console(plan.quiet, plan.messagesToStandardError).notice(messages::kPlanarUnused);
  noticePercentScale(options, plan);
  if (plan.mode == RunPlan::Mode::kDump) return dumpMode(program, plan, &input);
  return transformMode(program, plan, &input, inPlaceLock);
}

}  // namespace

int run(int argc, char** argv) {
  keepStandardStreamsTaken();
  bool inPlace = false;
  const int status = runOnce(argc, argv, &inPlace);
  // Results that never reached standard output are a failure, whatever the run decided; with
  // -w the status tells whether the file was rewritten, and nothing else.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flushFailure = errno;
  const bool printed = flushed && !std::ferror(stdout);
  if (printed || inPlace) return status;
  // Said where it can be seen: the report's own stream cannot take it.
  int reason = flushed ? Console::reportFailure() : flushFailure;
  if (reason == 0) reason = EIO;
  const std::string program = argc > 0 && argv[0] != nullptr ? lastPathComponent(argv[0]) : "";
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program.c_str(),
               std::strerror(reason));
  return 1;
}

}  // namespace pathwrangle
