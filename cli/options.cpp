#include "cli/options.h"

#include <getopt.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/limit_options.h"
#include "cli/place_options.h"
#include "cli/turn_options.h"
#include "platform/leading_number.h"
#include "platform/path.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

constexpr const char* kShortOptions = "+i:s:t:cho:wqpjg:Vkr:m:J:";
// Long options with no short form: codes beyond every byte.
constexpr int kAlignOption = 0x101;
constexpr int kCenterOption = 0x102;
constexpr int kWithinOption = 0x103;
constexpr int kThreadsOption = 0x104;
constexpr int kWholeOption = 0x105;
constexpr int kLimitsOption = 0x106;

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"keep", no_argument, nullptr, 'k'},
    {"align", required_argument, nullptr, kAlignOption},
    {"center", required_argument, nullptr, kCenterOption},
    {"within", required_argument, nullptr, kWithinOption},
    {"threads", required_argument, nullptr, kThreadsOption},
    {"whole", no_argument, nullptr, kWholeOption},
    {"limits", required_argument, nullptr, kLimitsOption},
    {nullptr, 0, nullptr, 0},
};

void reportOptionError(int option, const char* argument) {
  for (const ::option& known : kLongOptions) {
    if (known.name != nullptr && known.val == option && option > 0xFF &&
        known.has_arg == required_argument) {
      std::fprintf(stderr, messages::kMissingLongArgumentFormat, known.name);
      return;
    }
  }
  // glibc stores the option byte as a plain char, which is signed here: take its own code.
  const unsigned code = static_cast<unsigned char>(option);
  // An unknown long option leaves optopt 0; a known one given an argument it takes none of
  // leaves the low byte of its code.
  bool takesNone = false;
  for (const ::option& known : kLongOptions) {
    takesNone = takesNone || (known.name != nullptr && known.has_arg == no_argument &&
                              static_cast<unsigned>(known.val & 0xFF) == code);
  }
  const bool longOption = argument != nullptr && std::strncmp(argument, "--", 2) == 0 &&
                          argument[2] != '\0' && (code == 0 || takesNone);
  if (longOption) {
    const std::string_view name(argument, std::strcspn(argument, "="));
    std::fprintf(stderr, messages::kUnknownLongOptionFormat, static_cast<int>(name.size()),
                 name.data());
    return;
  }
  const char* known =
      code != 0 && code != ':' ? std::strchr(kShortOptions + 1, static_cast<int>(code)) : nullptr;
  if (known != nullptr && known[1] == ':') {
    std::fprintf(stderr, messages::kMissingArgumentFormat, static_cast<int>(code));
  } else if (code >= 0x20 && code <= 0x7E) {
    std::fprintf(stderr, messages::kUnknownOptionFormat, static_cast<int>(code));
  } else {
    std::fprintf(stderr, messages::kUnknownOptionByteFormat, code);
  }
}

// One line on standard error behind the program's name, as the C library's diagnostics are.
OptionsResult usageError(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", lastPathComponent(program != nullptr ? program : "").c_str(),
               message.c_str());
  return OptionsResult::kError;
}

}  // namespace

void printUsage() {
  std::fwrite(messages::kHelp.data(), 1, messages::kHelp.size(), stdout);
  std::fwrite(messages::kPlaceHelp.data(), 1, messages::kPlaceHelp.size(), stdout);
  std::fwrite(messages::kTurnHelp.data(), 1, messages::kTurnHelp.size(), stdout);
  std::fwrite(messages::kThreadsHelp.data(), 1, messages::kThreadsHelp.size(), stdout);
}

OptionsResult readOptions(int argc, char** argv, Options* options) {
  opterr = 1;
  const char* program = argc > 0 ? argv[0] : nullptr;
  int option;
  while ((option = ::getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
    switch (option) {
      case 'i':
        options->inputPath = optarg;
        break;
      case 't': {
        const std::string error = offsetsError(optarg);
        if (!error.empty()) return usageError(program, error);
        options->offsets = parseOffsets(optarg);
        break;
      }
      case 's': {
        const std::string_view problem = amountProblem(optarg);
        if (!problem.empty()) return usageError(program, messages::invalidScale(optarg, problem));
        options->requestedScale = leadingNumber(optarg);
        break;
      }
      case 'c':
        options->keepComments = true;
        break;
      case 'o':
        options->outputPath = optarg;
        break;
      case 'w':
        options->inPlace = true;
        break;
      case 'k':
        options->keep = true;
        break;
      case 'q':
        options->quiet = true;
        break;
      case 'p':
        options->planar = true;
        break;
      case 'j':
        options->json = true;
        break;
      case 'g':
        options->previewPath = optarg;
        break;
      case kAlignOption:
      case kCenterOption:
      case kWithinOption: {
        const std::string error =
            readPlaceOption(option - kAlignOption, optarg, &options->place, &options->within);
        if (!error.empty()) return usageError(program, error);
        break;
      }
      case kLimitsOption: {
        const std::string error = readLimitsOption(optarg, &options->limits);
        if (!error.empty()) return usageError(program, error);
        break;
      }
      case 'r':
      case 'm': {
        const std::string error = option == 'r' ? readTurnOption(optarg, &options->turn)
                                                : readMirrorOption(optarg, &options->mirror);
        if (!error.empty()) return usageError(program, error);
        break;
      }
      case 'J':
      case kThreadsOption: {
        const std::string_view text(optarg);
        unsigned threads = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
        if (error != std::errc() || end != text.data() + text.size() || threads == 0 ||
            threads > messages::kMostThreads) {
          return usageError(program, messages::invalidThreads(text));
        }
        options->threads = threads;
        break;
      }
      case kWholeOption:
        options->whole = true;
        break;
      case 'h':
        printUsage();
        return OptionsResult::kHelp;
      case 'V':
        std::printf("pathwrangle %s\n", PATHWRANGLE_VERSION);
        return OptionsResult::kVersion;
      default:
        reportOptionError(optopt, optind > 0 && optind <= argc ? argv[optind - 1] : nullptr);
        return OptionsResult::kError;
    }
  }
  const int operands = argc - optind;
  if (operands > 1) {
    // Reading stops at the first operand: an option after it is the likelier slip.
    for (int i = optind + 1; i < argc; ++i) {
      const std::string_view argument(argv[i]);
      if (argument.size() > 1 && argument[0] == '-') {
        return usageError(program, messages::optionAfterInput(argument, argv[optind]));
      }
    }
    return usageError(program, std::string(messages::kOneInput));
  }
  if (operands == 1) {
    if (options->inputPath) return usageError(program, std::string(messages::kInputTwice));
    options->inputPath = argv[optind];
  }
  if (options->place) {
    for (const Offset& offset : options->offsets) {
      if (offset.letter() == "X" || offset.letter() == "Y") {
        return usageError(program, std::string(messages::kPlaceAndMove));
      }
    }
  }
  if (options->inPlace && options->outputPath) {
    return usageError(program, std::string(messages::kInPlaceAndOutput));
  }
  if (options->inPlace && options->inputPath == kStandardStream) {
    return usageError(program, std::string(messages::kInPlaceNeedsAFile));
  }
  return OptionsResult::kRun;
}

}  // namespace pathwrangle
