#pragma once

#include "tests/support/tool_runner.h"

// The tool runner's names, as the tests of the project's namespace use them.
namespace pathwrangle {

using testing::CorpusFile;
using testing::corpusFiles;
using testing::inDirectory;
using testing::runTool;
using testing::ScratchDirectory;
using testing::startToolQuietly;
using testing::ToolResult;
using testing::ToolRun;

}  // namespace pathwrangle
