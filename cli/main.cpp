#include <cstdio>

#include "cli/run.h"

int main(int argc, char** argv) {
  const int status = pathwrangle::run(argc, argv);
  // Results that never reached standard output are a failure, whatever the run decided.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return status;
}
