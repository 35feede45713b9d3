#include "report/plan_steps.h"

#include <cmath>
#include <utility>

namespace pathwrangle {
namespace {

// The M codes that set what the planner keeps to: accelerations, feeds, accelerations by
// kind, jerk, and the feed factor.
bool plannerCode(float code) {
  return code == 201.0f || code == 203.0f || code == 204.0f || code == 205.0f || code == 220.0f;
}

// The length of a move's path: an arc's around its circle, with the normal axis's rise.
double pathLength(const Move& move) {
  const double dx = move.to[0] - move.from[0];
  const double dy = move.to[1] - move.from[1];
  const double dz = move.to[2] - move.from[2];
  if (move.kind != Move::Kind::kArc) return std::sqrt(dx * dx + dy * dy + dz * dz);
  const double around = std::fabs(move.arc.sweepRadians()) * move.arc.radius;
  const auto n = static_cast<std::size_t>(move.arc.axes[2]);
  const double rise = move.to[n] - move.from[n];
  return std::sqrt(around * around + rise * rise);
}

}  // namespace

PlanSteps PlanStepsPool::take() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.empty()) return {};
  PlanSteps steps = std::move(spare_.back());
  spare_.pop_back();
  return steps;
}

void PlanStepsPool::giveBack(PlanSteps steps) {
  steps.clear();
  // As many as are in flight at once; more came of a burst, and go.
  constexpr std::size_t kMost = 1024;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() < kMost) spare_.push_back(std::move(steps));
}

void addPlanSteps(const LineRole& role, const LineFacts& facts, const WordValues& values,
                  const MotionSimulator& simulator, const PlanStart& start,
                  const std::vector<Move>& moves, PlanSteps* out) {
  if (facts.velocityLimit) {
    PlanStep step{PlanStep::Kind::kVelocityLimit};
    step.words = static_cast<std::uint32_t>(out->words.size());
    out->words.push_back(values);
    out->steps.push_back(step);
    return;
  }
  if (facts.special) {
    if (facts.feedMode >= 0) {
      out->steps.push_back({PlanStep::Kind::kFeedMode, static_cast<float>(facts.feedMode)});
    }
    if ((facts.dwell || (facts.settingsM && values.has('M') && plannerCode(values.get('M'))))) {
      PlanStep step{PlanStep::Kind::kWords};
      step.words = static_cast<std::uint32_t>(out->words.size());
      out->words.push_back(values);
      if (facts.dwell) out->words.back().set('M', kDwellMark);
      out->steps.push_back(step);
    }
  }
  if (facts.homes && role.words == LineWords::kKept) {
    PlanStep step{PlanStep::Kind::kMove};
    double squares = 0.0;
    for (std::size_t a = 0; a < 3; ++a) {
      step.delta[a] = static_cast<float>(simulator.position()[a] - start.position[a]);
      squares += static_cast<double>(step.delta[a]) * step.delta[a];
    }
    step.length = static_cast<float>(std::sqrt(squares));
    if (step.length > 0.0f) out->steps.push_back(step);
    return;
  }
  if (role.words != LineWords::kPositions) return;
  if (values.has('F')) {
    out->steps.push_back(
        {PlanStep::Kind::kFeed, static_cast<float>(simulator.millimetres(values.get('F')))});
  }
  if (values.has('S') && !facts.settingsM && !facts.dwell) {
    out->steps.push_back({PlanStep::Kind::kSpindle, values.get('S')});
  }
  const double e = simulator.e() - start.e;
  if (moves.empty()) {
    if (e != 0.0 && values.has('E')) {
      PlanStep step{PlanStep::Kind::kMove};
      step.delta[3] = static_cast<float>(e);
      step.length = static_cast<float>(std::fabs(e));
      out->steps.push_back(step);
    }
    return;
  }
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move& move = moves[i];
    PlanStep step{move.kind == Move::Kind::kRapid ? PlanStep::Kind::kRapid : PlanStep::Kind::kMove};
    for (std::size_t a = 0; a < 3; ++a)
      step.delta[a] = static_cast<float>(move.to[a] - move.from[a]);
    step.length = static_cast<float>(pathLength(move));
    if (move.kind == Move::Kind::kArc) {
      // The arc's length along its chord's direction, or along its plane's first axis when it
      // closes on itself: enough for the limits of the axes it mostly moves.
      const double chord = std::sqrt(step.delta[0] * step.delta[0] + step.delta[1] * step.delta[1] +
                                     step.delta[2] * step.delta[2]);
      if (chord > 0.0) {
        for (float& d : step.delta) d = static_cast<float>(d * step.length / chord);
      } else {
        step.delta[static_cast<std::size_t>(move.arc.axes[0])] = step.length;
      }
    }
    if (i + 1 == moves.size()) {
      step.delta[3] = static_cast<float>(e);
      // A move that goes nowhere but extrudes is a move of E alone.
      if (step.length == 0.0f) step.length = static_cast<float>(std::fabs(e));
    }
    out->steps.push_back(step);
  }
  // A canned cycle's last retract leaves the tool where the next hole starts: a rapid too.
  if (role.motion == Motion::kCanned) {
    PlanStep step{PlanStep::Kind::kRapid};
    double squares = 0.0;
    for (std::size_t a = 0; a < 3; ++a) {
      step.delta[a] = static_cast<float>(simulator.position()[a] - moves.back().to[a]);
      squares += static_cast<double>(step.delta[a]) * step.delta[a];
    }
    step.length = static_cast<float>(std::sqrt(squares));
    if (step.length > 0.0f) out->steps.push_back(step);
  }
}

}  // namespace pathwrangle
