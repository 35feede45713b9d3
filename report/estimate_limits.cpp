#include "report/estimate_limits.h"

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
double written(float value) { return MotionSimulator::asWritten(value); }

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

EstimateState::EstimateState(const LimitValues& slicer, const LimitValues& options) {
  for (std::size_t i = 0; i < kLimitCount; ++i) {
    values[i] = kDefaults[i];
    sources[i] = LimitSource::kDefault;
    if (options[i]) {
      values[i] = *options[i];
      sources[i] = LimitSource::kOption;
      if (klipperLimit(static_cast<Limit>(i))) klipper = true;
    }
    if (slicer[i]) {
      values[i] = *slicer[i];
      sources[i] = LimitSource::kSlicerSettings;
    }
  }
  capExtruding = value(Limit::kAccelExtruding);
  capTravel = value(Limit::kAccelTravel);
}

void EstimateState::set(Limit limit, double value, LimitSource source) {
  values[index(limit)] = value;
  sources[index(limit)] = source;
}

PlannerLimits EstimateState::printerLimits() const {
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
  l.klipper = klipper;
  l.maxVelocity = value(Limit::kMaxVelocity);
  l.squareCornerVelocity = value(Limit::kSquareCornerVelocity);
  l.minCruiseRatio = value(Limit::kMinimumCruiseRatio);
  return l;
}

bool EstimateState::take(const PlanStep& step, const WordValues* words, Dwell* dwell) {
  switch (step.kind) {
    case PlanStep::Kind::kFeed:
      feed = step.value;
      break;
    case PlanStep::Kind::kFeedMode:
      feedMode = static_cast<int>(step.value);
      break;
    case PlanStep::Kind::kSpindle:
      spindle = step.value;
      break;
    case PlanStep::Kind::kWords:
      *dwell = {};
      this->words(*words, dwell);
      return words->get('M') == kDwellMark;
    case PlanStep::Kind::kVelocityLimit:
      velocityLimit(*words);
      break;
    case PlanStep::Kind::kMove:
    case PlanStep::Kind::kRapid:
      break;
  }
  return false;
}

double EstimateState::machineFeed(const PlanStep& step) const {
  if (step.kind == PlanStep::Kind::kRapid) {
    // The move is as fast as its slowest axis lets it be, each at its own rate at most.
    double perMinute = value(Limit::kRapid);
    for (std::size_t a = 0; a < 3; ++a) {
      const double rate = value(axisLimit(Limit::kRapidX, a));
      if (rate > 0.0 && step.delta[a] != 0.0f) {
        perMinute = std::min(perMinute, rate * step.length / std::fabs(step.delta[a]));
      }
    }
    return perMinute;
  }
  double perMinute = feed;
  if (feedMode == 1) {
    perMinute = feed * step.length;  // the move takes 1/F minutes
  } else if (feedMode == 2) {
    perMinute = feed * spindle;
  }
  return perMinute * factor;
}

// A settings line of the file: M201, M203, M204, M205, M220, or a dwell.
void EstimateState::words(const WordValues& line, Dwell* dwell) {
  const float code = line.get('M');
  const LimitSource file = LimitSource::kFile;
  const auto axes = [&](Limit first) {
    for (std::size_t a = 0; a < 4; ++a) {
      const char letter = "XYZE"[a];
      if (line.has(letter)) set(axisLimit(first, a), written(line.get(letter)), file);
    }
  };
  if (code == kDwellMark) {
    // A printer's firmware (Marlin) reads P in milliseconds and S in seconds; LinuxCNC and
    // grbl read P in seconds.
    const double p = line.has('P') ? written(line.get('P')) : 0.0;
    const double s = line.has('S') ? written(line.get('S')) : 0.0;
    dwell->printer = std::max(0.0, line.has('S') ? s : p / 1000.0);
    dwell->machine = std::max(0.0, p);
    return;
  }
  if (code == 220.0f) {
    if (line.has('S') && line.get('S') > 0.0f) factor = written(line.get('S')) / 100.0;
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
    if (klipper) {
      const bool both = line.has('P') && line.has('T');
      if (line.has('S') || both) {
        const double accel = line.has('S')
                                 ? written(line.get('S'))
                                 : std::min(written(line.get('P')), written(line.get('T')));
        set(Limit::kAccelExtruding, accel, file);
        set(Limit::kAccelTravel, accel, file);
      }
    } else if (line.has('S')) {
      capped(Limit::kAccelExtruding, written(line.get('S')), capExtruding);
      capped(Limit::kAccelTravel, written(line.get('S')), capTravel);
    } else {
      if (line.has('P')) capped(Limit::kAccelExtruding, written(line.get('P')), capExtruding);
      if (line.has('T')) capped(Limit::kAccelTravel, written(line.get('T')), capTravel);
    }
    if (line.has('R')) set(Limit::kAccelRetracting, written(line.get('R')), file);
  }
  if (code == 205.0f) {
    // X sets Y's jerk too, as PrusaSlicer reads it; a later Y word has the last say.
    const auto jerk = [&](char letter, Limit limit) {
      if (line.has(letter)) set(limit, written(line.get(letter)), file);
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
}

// Klipper's SET_VELOCITY_LIMIT: the top speed, the one acceleration (extruding and travel
// alike), the cruise ratio (or its older form, the acceleration to decelerate at) and the
// square corner velocity.
void EstimateState::velocityLimit(const WordValues& line) {
  using namespace velocity_limit;
  const LimitSource file = LimitSource::kFile;
  klipper = true;
  if (line.has(kVelocity)) set(Limit::kMaxVelocity, written(line.get(kVelocity)), file);
  if (line.has(kAccel)) {
    set(Limit::kAccelExtruding, written(line.get(kAccel)), file);
    set(Limit::kAccelTravel, written(line.get(kAccel)), file);
  }
  if (line.has(kCruiseRatio)) {
    set(Limit::kMinimumCruiseRatio, written(line.get(kCruiseRatio)), file);
  } else if (line.has(kAccelToDecel) && value(Limit::kAccelExtruding) > 0.0) {
    const double ratio = written(line.get(kAccelToDecel)) / value(Limit::kAccelExtruding);
    set(Limit::kMinimumCruiseRatio, 1.0 - std::min(1.0, ratio), file);
  }
  if (line.has(kCornerVelocity)) {
    set(Limit::kSquareCornerVelocity, written(line.get(kCornerVelocity)), file);
  }
}

}  // namespace pathwrangle
