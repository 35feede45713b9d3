#pragma once

#include <string>

#include "report/job_estimate.h"

namespace pathwrangle {

/// Takes the text of --limits (NAME=VALUE,...: the limits of the time estimate, named as the
/// JSON report names them) into `*limits`; the usage error, or "".
std::string readLimitsOption(const char* text, LimitValues* limits);

}  // namespace pathwrangle
