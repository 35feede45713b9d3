#pragma once

#include <string>

#include "preview/preview_paths.h"
#include "report/job_estimate.h"

namespace pathwrangle {

/// A top view of a toolpath as an SVG 1.1 picture titled with `name`: the paths of `shown`
/// over those of `underneath`, if any (the input's, when the picture shows its rewritten
/// path); the box of the cutting moves with its size; the origin; a 10 mm grid (100 mm beyond
/// a metre, coarser still beyond 20 metres); Y upwards; a viewBox in millimetres. With
/// `estimate`, the legend gives the job's time and filament too.
std::string svgPicture(const std::string& name, const PreviewPaths& shown,
                       const PreviewPaths* underneath,
                       const JobEstimate::Result* estimate = nullptr);

}  // namespace pathwrangle
