#include "tool/options.h"

#include <unistd.h>

#include <cstdio>

#include "platform/leading_number.h"
#include "tool/messages.h"

namespace pathwrangle {
namespace {

void reportOptionError(int option) {
  // glibc stores the option byte as a plain char, which is signed here: take its own code.
  const unsigned code = static_cast<unsigned char>(option);
  if (code == 'i' || code == 's' || code == 't') {
    std::fprintf(stderr, messages::kMissingArgumentFormat, static_cast<int>(code));
  } else if (code >= 0x20 && code <= 0x7E) {
    std::fprintf(stderr, messages::kUnknownOptionFormat, static_cast<int>(code));
  } else {
    std::fprintf(stderr, messages::kUnknownOptionByteFormat, code);
  }
}

}  // namespace

void printUsage() { std::fwrite(messages::kHelp.data(), 1, messages::kHelp.size(), stdout); }

OptionsResult readOptions(int argc, char** argv, Options* options) {
  opterr = 1;
  // The leading '+' keeps glibc from reordering the arguments: reading stops at the first
  // argument that is not an option.
  int option;
  while ((option = ::getopt(argc, argv, "+i:s:t:ch")) != -1) {
    switch (option) {
      case 'i':
        options->inputPath = optarg;
        break;
      case 't':
        options->offsets = parseOffsets(optarg);
        break;
      case 's':
        options->requestedScale = leadingNumber(optarg);
        break;
      case 'c':
        options->keepComments = true;
        break;
      case 'h':
        printUsage();
        return OptionsResult::kHelp;
      default:
        reportOptionError(optopt);
        return OptionsResult::kError;
    }
  }
  return OptionsResult::kRun;
}

}  // namespace pathwrangle
