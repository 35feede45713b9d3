#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/chunked_planner.h"
#include "report/plan_steps.h"
#include "report/planner.h"

namespace pathwrangle {

/// A limit the planner keeps to, by the name the estimate gives it.
enum class Limit : std::uint8_t {
  kMaxFeedX,
  kMaxFeedY,
  kMaxFeedZ,
  kMaxFeedE,
  kMaxAccelX,
  kMaxAccelY,
  kMaxAccelZ,
  kMaxAccelE,
  kJerkX,
  kJerkY,
  kJerkZ,
  kJerkE,
  kJunctionDeviation,
  kMinExtrudingRate,
  kMinTravelRate,
  kAccelExtruding,
  kAccelRetracting,
  kAccelTravel,
  kRapid,
  kRapidX,  ///< an axis's own rapid rate, 0 for none
  kRapidY,
  kRapidZ,
  kMachineAccel,  ///< a machine's (not a printer's) acceleration, 0 for speed changed at once
  // Klipper's (SET_VELOCITY_LIMIT): given any of them, its planner plans the moves.
  kMaxVelocity,  ///< the toolhead's top speed, 0 for none
  kSquareCornerVelocity,
  kMinimumCruiseRatio,
};
constexpr std::size_t kLimitCount = static_cast<std::size_t>(Limit::kMinimumCruiseRatio) + 1;
/// Whether `limit` is one of Klipper's, named in a report only when its planner planned.
constexpr bool klipperLimit(Limit limit) { return limit >= Limit::kMaxVelocity; }

/// The name of `limit` as the JSON report and --limits give it.
std::string_view limitName(Limit limit);
/// The limit named `name`, if there is one.
std::optional<Limit> limitNamed(std::string_view name);

/// Where a limit's value came from, weakest last.
enum class LimitSource : std::uint8_t { kFile, kSlicerSettings, kOption, kDefault };
std::string_view limitSourceName(LimitSource source);

/// Values of some limits, each given or not.
using LimitValues = std::array<std::optional<double>, kLimitCount>;

/// The limits a slicer wrote in the settings block at the end of its file (PrusaSlicer's
/// `; machine_max_acceleration_x = 1000,960`, whose first value is the normal mode's), read
/// from `text`, the file's tail.
LimitValues slicerSettingsLimits(std::string_view text);

/// How long a job takes and what it extrudes, from its steps in file order: a printer's job
/// (one with E words) planned as its firmware does, any other at its feeds and rapid rate.
class JobEstimate {
 public:
  /// Limits from the slicer's settings and from options, over the stated defaults; the file's
  /// own M codes come over both. The moves are planned on up to `threads` threads.
  JobEstimate(const LimitValues& slicer, const LimitValues& options, unsigned threads);

  /// Takes the steps of the next lines.
  void take(const PlanSteps& steps);
  /// Takes the next step, and for a kWords step its line's `words`.
  void step(const PlanStep& step, const WordValues* words);

  struct Result {
    double seconds = 0.0;            ///< the whole job, dwells included
    double dwellSeconds = 0.0;       ///< of which G4 dwells
    std::optional<double> filament;  ///< millimetres of E, if anything extruded
    std::array<double, kLimitCount> limits{};
    std::array<LimitSource, kLimitCount> sources{};
    bool klipper = false;  ///< Klipper's planner planned moves, from some line or from the start
  };
  /// The estimate of every step taken.
  Result result();

 private:
  void words(const WordValues& values);
  void velocityLimit(const WordValues& values);
  void set(Limit limit, double value, LimitSource source);
  void move(const PlanStep& step, bool rapid);
  void apply();
  double value(Limit limit) const { return values_[static_cast<std::size_t>(limit)]; }

  std::array<double, kLimitCount> values_{};
  std::array<LimitSource, kLimitCount> sources_{};
  double capExtruding_ = 0.0;  // M204 stays below these, as PrusaSlicer has it
  double capTravel_ = 0.0;
  ChunkedPlanner printer_;
  double machineSeconds_ = 0.0;  // the CNC estimate: each move at its feed, at once
  // With an acceleration given, the CNC estimate is planned: each corner from a stop.
  std::unique_ptr<ChunkedPlanner> machine_;
  double feed_ = 0.0;    // as F gave it, per minute
  double factor_ = 1.0;  // M220
  int feedMode_ = 0;
  double spindle_ = 0.0;
  bool sawE_ = false;
  bool klipper_ = false;  // Klipper's limits given: its planner from here on
  double printerDwell_ = 0.0;
  double machineDwell_ = 0.0;
  double e_ = 0.0;
  double mostE_ = 0.0;
};

}  // namespace pathwrangle
