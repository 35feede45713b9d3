/*
 * Hands the command line to run and exits with its result.
 */
#include "cli/run.h"

int main(int argc, char** argv) { return pathwrangle::run(argc, argv); }
