#include "report/job_estimate.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/extended_command.h"

namespace pathwrangle {
namespace {

constexpr std::array<std::string_view, kLimitCount> kNames = {
    "max_feedrate_x",
    "max_feedrate_y",
    "max_feedrate_z",
    "max_feedrate_e",
    "max_acceleration_x",
    "max_acceleration_y",
    "max_acceleration_z",
    "max_acceleration_e",
    "max_jerk_x",
    "max_jerk_y",
    "max_jerk_z",
    "max_jerk_e",
    "junction_deviation",
    "min_extruding_rate",
    "min_travel_rate",
    "acceleration_extruding",
    "acceleration_retracting",
    "acceleration_travel",
    "rapid_feedrate",
    "rapid_feedrate_x",
    "rapid_feedrate_y",
    "rapid_feedrate_z",
    "machine_acceleration",
    "max_velocity",
    "square_corner_velocity",
    "minimum_cruise_ratio",
};

// The stated defaults: PrusaSlicer's own for a printer (its MK3's normal mode), and a rapid
// rate of 5000 mm/min for a machine that names none, whatever the axis; Klipper's own square
// corner velocity and minimum cruise ratio, and no top speed but the feeds'.
constexpr std::array<double, kLimitCount> kDefaults = {
    500, 500, 12,   120,  9000, 9000, 500, 10000, 10, 10, 0.2, 2.5, 0,
    0,   0,   1500, 1500, 1500, 5000, 0,   0,     0,  0,  0,   5,   0.5,
};

std::size_t index(Limit limit) { return static_cast<std::size_t>(limit); }

// A word's value as the decimal it was written as: M205 X0.2 is a jerk of 0.2, not of the
// 32-bit float nearest to it.
double written(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  double read = 0.0;
  std::from_chars(text, end, read);
  return read;
}

Limit axisLimit(Limit first, std::size_t axis) {
  return static_cast<Limit>(static_cast<std::size_t>(first) + axis);
}

}  // namespace

std::string_view limitName(Limit limit) { return kNames[index(limit)]; }

std::optional<Limit> limitNamed(std::string_view name) {
  for (std::size_t i = 0; i < kLimitCount; ++i) {
    if (kNames[i] == name) return static_cast<Limit>(i);
  }
  return std::nullopt;
}

std::string_view limitSourceName(LimitSource source) {
  switch (source) {
    case LimitSource::kFile:
      return "file";
    case LimitSource::kSlicerSettings:
      return "slicer settings";
    case LimitSource::kOption:
      return "option";
    case LimitSource::kDefault:
      break;
  }
  return "default";
}

LimitValues slicerSettingsLimits(std::string_view text) {
  LimitValues values;
  constexpr std::string_view kPrefix = "; machine_";
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, kPrefix.size()) != kPrefix) continue;
    const std::size_t equals = line.find(" = ");
    if (equals == std::string_view::npos) continue;
    std::string_view name = line.substr(kPrefix.size(), equals - kPrefix.size());
    // The settings call the accelerations by kind the most that M204 may set.
    constexpr std::string_view kByKind = "max_acceleration_";
    if (name == "max_acceleration_extruding" || name == "max_acceleration_retracting" ||
        name == "max_acceleration_travel") {
      name.remove_prefix(kByKind.size() - std::string_view("acceleration_").size());
    }
    const std::optional<Limit> limit = limitNamed(name);
    if (!limit || *limit >= Limit::kRapid || *limit == Limit::kJunctionDeviation) continue;
    // The first of the values: the normal mode's.
    const std::string_view number = line.substr(equals + 3);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc() && std::isfinite(value)) values[index(*limit)] = value;
  }
  return values;
}

JobEstimate::JobEstimate(const LimitValues& slicer, const LimitValues& options, unsigned threads)
    : printer_(PlannerLimits{}, threads) {
  for (std::size_t i = 0; i < kLimitCount; ++i) {
    values_[i] = kDefaults[i];
    sources_[i] = LimitSource::kDefault;
    if (options[i]) {
      values_[i] = *options[i];
      sources_[i] = LimitSource::kOption;
      if (klipperLimit(static_cast<Limit>(i))) klipper_ = true;
    }
    if (slicer[i]) {
      values_[i] = *slicer[i];
      sources_[i] = LimitSource::kSlicerSettings;
    }
  }
  capExtruding_ = value(Limit::kAccelExtruding);
  capTravel_ = value(Limit::kAccelTravel);
  apply();
  if (value(Limit::kMachineAccel) > 0.0) {
    // No jerk: collinear moves run on, a corner stops.
    PlannerLimits machine;
    machine.printAccel = machine.retractAccel = machine.travelAccel = value(Limit::kMachineAccel);
    machine_ = std::make_unique<ChunkedPlanner>(machine, threads);
    machine_->start();
  }
}

void JobEstimate::set(Limit limit, double value, LimitSource source) {
  values_[index(limit)] = value;
  sources_[index(limit)] = source;
}

// The limits in force, given to the printer's planner.
void JobEstimate::apply() {
  PlannerLimits l;
  for (std::size_t a = 0; a < 4; ++a) {
    l.maxFeed[a] = value(axisLimit(Limit::kMaxFeedX, a));
    l.maxAccel[a] = value(axisLimit(Limit::kMaxAccelX, a));
    l.jerk[a] = value(axisLimit(Limit::kJerkX, a));
  }
  l.junctionDeviation = value(Limit::kJunctionDeviation);
  l.minFeed = value(Limit::kMinExtrudingRate);
  l.minTravelFeed = value(Limit::kMinTravelRate);
  l.printAccel = value(Limit::kAccelExtruding);
  l.retractAccel = value(Limit::kAccelRetracting);
  l.travelAccel = value(Limit::kAccelTravel);
  l.klipper = klipper_;
  l.maxVelocity = value(Limit::kMaxVelocity);
  l.squareCornerVelocity = value(Limit::kSquareCornerVelocity);
  l.minCruiseRatio = value(Limit::kMinimumCruiseRatio);
  printer_.setLimits(l);
}

// A settings line of the file: M201, M203, M204, M205, M220, or a dwell.
void JobEstimate::words(const WordValues& values) {
  const float code = values.get('M');
  const LimitSource file = LimitSource::kFile;
  const auto axes = [&](Limit first) {
    for (std::size_t a = 0; a < 4; ++a) {
      const char letter = "XYZE"[a];
      if (values.has(letter)) set(axisLimit(first, a), written(values.get(letter)), file);
    }
  };
  if (code == -4.0f) {
    // A printer's firmware (Marlin) reads P in milliseconds and S in seconds; LinuxCNC and
    // grbl read P in seconds.
    const double p = values.has('P') ? written(values.get('P')) : 0.0;
    const double s = values.has('S') ? written(values.get('S')) : 0.0;
    printer_.stop();
    if (machine_) machine_->stop();
    printerDwell_ += std::max(0.0, values.has('S') ? s : p / 1000.0);
    machineDwell_ += std::max(0.0, p);
    return;
  }
  if (code == 220.0f) {
    if (values.has('S') && values.get('S') > 0.0f) factor_ = values.get('S') / 100.0;
    return;
  }
  if (code == 201.0f) axes(Limit::kMaxAccelX);
  if (code == 203.0f) axes(Limit::kMaxFeedX);
  if (code == 204.0f) {
    const auto capped = [&](Limit limit, double value, double cap) {
      set(limit, cap > 0.0 ? std::min(value, cap) : value, file);
    };
    // S is the older form, for both extruding and travel; P R T the newer. Klipper has one
    // acceleration: S, or the lesser of P and T.
    if (klipper_) {
      const bool both = values.has('P') && values.has('T');
      if (values.has('S') || both) {
        const double accel = values.has('S')
                                 ? written(values.get('S'))
                                 : std::min(written(values.get('P')), written(values.get('T')));
        set(Limit::kAccelExtruding, accel, file);
        set(Limit::kAccelTravel, accel, file);
      }
    } else if (values.has('S')) {
      capped(Limit::kAccelExtruding, written(values.get('S')), capExtruding_);
      capped(Limit::kAccelTravel, written(values.get('S')), capTravel_);
    } else {
      if (values.has('P')) capped(Limit::kAccelExtruding, written(values.get('P')), capExtruding_);
      if (values.has('T')) capped(Limit::kAccelTravel, written(values.get('T')), capTravel_);
    }
    if (values.has('R')) set(Limit::kAccelRetracting, written(values.get('R')), file);
  }
  if (code == 205.0f) {
    // X sets Y's jerk too, as PrusaSlicer reads it; a later Y word has the last say.
    const auto jerk = [&](char letter, Limit limit) {
      if (values.has(letter)) set(limit, written(values.get(letter)), file);
    };
    jerk('X', Limit::kJerkX);
    jerk('X', Limit::kJerkY);
    jerk('Y', Limit::kJerkY);
    jerk('Z', Limit::kJerkZ);
    jerk('E', Limit::kJerkE);
    jerk('J', Limit::kJunctionDeviation);
    jerk('S', Limit::kMinExtrudingRate);
    jerk('T', Limit::kMinTravelRate);
  }
  apply();
}

// Klipper's SET_VELOCITY_LIMIT: the top speed, the one acceleration (extruding and travel
// alike), the cruise ratio (or its older form, the acceleration to decelerate at) and the
// square corner velocity.
void JobEstimate::velocityLimit(const WordValues& values) {
  using namespace velocity_limit;
  const LimitSource file = LimitSource::kFile;
  klipper_ = true;
  if (values.has(kVelocity)) set(Limit::kMaxVelocity, written(values.get(kVelocity)), file);
  if (values.has(kAccel)) {
    set(Limit::kAccelExtruding, written(values.get(kAccel)), file);
    set(Limit::kAccelTravel, written(values.get(kAccel)), file);
  }
  if (values.has(kCruiseRatio)) {
    set(Limit::kMinimumCruiseRatio, written(values.get(kCruiseRatio)), file);
  } else if (values.has(kAccelToDecel) && value(Limit::kAccelExtruding) > 0.0) {
    const double ratio = written(values.get(kAccelToDecel)) / value(Limit::kAccelExtruding);
    set(Limit::kMinimumCruiseRatio, 1.0 - std::min(1.0, ratio), file);
  }
  if (values.has(kCornerVelocity)) {
    set(Limit::kSquareCornerVelocity, written(values.get(kCornerVelocity)), file);
  }
  apply();
}

void JobEstimate::move(const PlanStep& step, bool rapid) {
  const std::array<double, 4> delta = {step.delta[0], step.delta[1], step.delta[2], step.delta[3]};
  const double length = step.length;
  if (delta[3] != 0.0) {
    if (!sawE_) printer_.start();
    sawE_ = true;
    e_ += delta[3];
    mostE_ = std::max(mostE_, e_);
  }
  const bool still = delta[0] == 0.0 && delta[1] == 0.0 && delta[2] == 0.0;
  const MoveClass kind = still            ? MoveClass::kRetract
                         : delta[3] > 0.0 ? MoveClass::kPrint
                                          : MoveClass::kTravel;
  // A printer's G0 is a G1 at the same feed.
  printer_.move(delta, length, feed_ * factor_ / 60.0, kind);

  // The CNC estimate: the feed by the feed mode, rapids at the rapid rate.
  if (length <= 0.0) return;
  double perMinute = feed_;
  if (rapid) {
    // The move is as fast as its slowest axis lets it be, each at its own rate at most.
    perMinute = value(Limit::kRapid);
    for (std::size_t a = 0; a < 3; ++a) {
      const double rate = value(axisLimit(Limit::kRapidX, a));
      if (rate > 0.0 && delta[a] != 0.0) {
        perMinute = std::min(perMinute, rate * length / std::fabs(delta[a]));
      }
    }
  } else if (feedMode_ == 1) {
    perMinute = feed_ * length;  // the move takes 1/F minutes
  } else if (feedMode_ == 2) {
    perMinute = feed_ * spindle_;
  }
  if (!rapid) perMinute *= factor_;
  if (machine_) {
    machine_->move({delta[0], delta[1], delta[2], 0.0}, length, perMinute / 60.0,
                   MoveClass::kTravel);
  } else if (perMinute > 0.0) {
    machineSeconds_ += length * 60.0 / perMinute;
  }
}

void JobEstimate::take(const PlanSteps& steps) {
  for (const PlanStep& each : steps.steps) {
    step(each, each.hasWords() ? &steps.words[each.words] : nullptr);
  }
}

void JobEstimate::step(const PlanStep& step, const WordValues* words) {
  switch (step.kind) {
    case PlanStep::Kind::kFeed:
      feed_ = step.value;
      break;
    case PlanStep::Kind::kFeedMode:
      feedMode_ = static_cast<int>(step.value);
      break;
    case PlanStep::Kind::kSpindle:
      spindle_ = step.value;
      break;
    case PlanStep::Kind::kMove:
    case PlanStep::Kind::kRapid:
      move(step, step.kind == PlanStep::Kind::kRapid);
      break;
    case PlanStep::Kind::kWords:
      this->words(*words);
      break;
    case PlanStep::Kind::kVelocityLimit:
      velocityLimit(*words);
      break;
  }
}

JobEstimate::Result JobEstimate::result() {
  Result result;
  result.dwellSeconds = sawE_ ? printerDwell_ : machineDwell_;
  const double moving = sawE_      ? printer_.seconds()
                        : machine_ ? machine_->seconds()
                                   : machineSeconds_;
  result.seconds = moving + result.dwellSeconds;
  if (sawE_ && mostE_ > 0.0) result.filament = mostE_;
  result.limits = values_;
  result.sources = sources_;
  result.klipper = klipper_;
  return result;
}

}  // namespace pathwrangle
