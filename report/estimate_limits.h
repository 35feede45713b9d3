#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/motion.h"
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

/// What the moves of a job keep to at some line: the limits in force and where each came
/// from, and the feed, its mode and factor, and the spindle's speed, as the steps before set
/// them.
struct EstimateState {
  /// Limits from the slicer's settings and from options, over the stated defaults.
  EstimateState(const LimitValues& slicer, const LimitValues& options);

  std::array<double, kLimitCount> values{};
  std::array<LimitSource, kLimitCount> sources{};
  double capExtruding = 0.0;  // M204 stays below these, as PrusaSlicer has it
  double capTravel = 0.0;
  double feed = 0.0;    // as F gave it, per minute
  double factor = 1.0;  // M220
  int feedMode = 0;
  double spindle = 0.0;
  bool klipper = false;  // Klipper's limits given: its planner from here on

  double value(Limit limit) const { return values[static_cast<std::size_t>(limit)]; }

  /// A dwell's seconds: a printer's firmware (Marlin) reads P in milliseconds and S in
  /// seconds, LinuxCNC and grbl read P in seconds.
  struct Dwell {
    double printer = 0.0;
    double machine = 0.0;
  };
  /// Takes a step that is no move (F, G93, G94, G95, S, a settings line, SET_VELOCITY_LIMIT),
  /// its line's `words` for one that has them; true for a dwell, whose seconds go to `*dwell`.
  bool take(const PlanStep& step, const WordValues* words, Dwell* dwell);

  /// The limits the printer's planner keeps to.
  PlannerLimits printerLimits() const;
  /// The feed of `step`, a move or a rapid, in the CNC estimate: by the feed mode, or the rapid
  /// rate; per minute.
  double machineFeed(const PlanStep& step) const;

 private:
  void set(Limit limit, double value, LimitSource source);
  void words(const WordValues& line, Dwell* dwell);
  void velocityLimit(const WordValues& line);
};

}  // namespace pathwrangle
