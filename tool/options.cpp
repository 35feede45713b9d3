#include "tool/options.h"

#include <unistd.h>

#include <cstdio>

#include "platform/leading_number.h"

namespace pathwrangle {
namespace {

void reportOptionError(int option) {
  // glibc stores the option byte as a plain char, which is signed here: take its own code.
  const unsigned code = static_cast<unsigned char>(option);
  if (code == 'i' || code == 's' || code == 't') {
    std::fprintf(stderr, "Option -%c requires an argument.\n", static_cast<int>(code));
  } else if (code >= 0x20 && code <= 0x7E) {
    std::fprintf(stderr, "Unknown option `-%c'.\n", static_cast<int>(code));
  } else {
    std::fprintf(stderr, "Unknown option character `\\x%x'.\n", code);
  }
}

}  // namespace

void printUsage() {
  std::puts("Usage: pathwrangle -i <gcode file> [options]");
  std::puts("-i \tGcode file");
  std::puts("-t \t<x:,y:> Translate origin by n units.");
  std::puts("\texample:  -t x:-10,y:10. Moves all points 10 units to the left and 10 units up");
  std::puts("-s \tScale factor.");
  std::puts(
      "\tvalues smaller than 1.0 decrease the dimension and values larger then 1.0 increases "
      "it.");
  std::puts("-c \tInclude comments in gcode file");
  std::puts("-h \tThis help");
}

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
