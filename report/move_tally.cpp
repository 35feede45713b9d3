/*
 * Runs each code line through the motion simulator and folds the moves it makes into boxes, feed
 * limits and counts. Moves first widen an open stretch, which goes into the lasting boxes when a
 * move of other boxes arrives, so those boxes lag behind until boxes() adds the stretch to a copy.
 * Tallies of successive parts are joined in program order by append(), which also carries the
 * machine's state forward.
 */
#include "report/move_tally.h"

#include <algorithm>

namespace pathwrangle {

void MoveTally::line(const LineRole& role, const LineFacts& facts, const WordValues& values) {
  if (values.has('E')) sawE_ = true;
  sawRoutine_ = sawRoutine_ || role.routine;
  moves_.clear();
  // Without capacity there are no steps to lose, so room from the pool can replace it.
  if (keepSteps_ && pool_ != nullptr && steps_.steps.capacity() == 0) steps_ = pool_->take();
  // Its values are the firmware's limits: no move, nor any mode, comes of them.
  if (facts.velocityLimit) {
    if (keepSteps_) addPlanSteps(role, facts, values, simulator_, {}, moves_, &steps_);
    return;
  }
  if (keepSteps_) {
    // Taken before the run, which moves the simulator on: addPlanSteps() gets the line's E and
    // homing distances by subtracting this start.
    const PlanStart start{simulator_.position(), simulator_.e()};
    simulator_.run(role, facts, values, &moves_);
    addPlanSteps(role, facts, values, simulator_, start, moves_, &steps_);
  } else {
    simulator_.run(role, facts, values, &moves_);
  }
  for (const Move& move : moves_) count(move, role.routine);
  // After the run, so that a G20 or G21 of the line itself applies to its F.
  if (values.has('F') && role.words == LineWords::kPositions) {
    const double feed = simulator_.millimetres(values.get('F'));
    // The first feed sets both limits, as the initial 0 would otherwise stay the minimum: 1200
    // then 600 gives 600 to 1200.
    if (!sawFeed_ || feed < minFeed_) minFeed_ = feed;
    if (!sawFeed_ || feed > maxFeed_) maxFeed_ = feed;
    sawFeed_ = true;
  }
}

void MoveTally::count(const Move& move, bool routine) {
  if (observer_) observer_(move, sawE_);
  ++moveCount_;
  if (move.assumed != 0) assumedOrigin_ = true;
  const bool rapid = move.kind == Move::Kind::kRapid;
  const bool cuts = move.cuts();
  Stretch& s = stretch_;
  // The tool matters only to cuts, so a tool change between rapids leaves the stretch open.
  const bool sameBoxes = s.box.any && s.rapid == rapid && s.extruding == move.extruding &&
                         s.cuts == cuts && (!cuts || s.tool == move.tool) && s.routine == routine;
  if (!sameBoxes) {
    merge(s, &boxes_);
    s = Stretch{};
    s.rapid = rapid;
    s.extruding = move.extruding;
    s.cuts = cuts;
    s.routine = routine;
    s.tool = move.tool;
  }
  // The start is skipped only when the box already holds it. With endAxes 0b011 and fromAxes 0b111
  // the mask leaves 0b100, an axis the last end did not cover, so the start is added.
  if (!sameBoxes || (move.fromAxes & ~s.endAxes) != 0 || move.from != s.end) {
    s.box.add(move.from, move.fromAxes);
  }
  if (move.kind == Move::Kind::kArc) {
    ++arcCount_;
    for (const Point& point : arcExtremes(move)) s.box.add(point, move.toAxes);
  } else {
    s.box.add(move.to, move.toAxes);
  }
  s.end = move.to;
  s.endAxes = move.toAxes;
}

void MoveTally::merge(const Stretch& stretch, Boxes* boxes) {
  if (!stretch.box.any) return;
  boxes->all.merge(stretch.box);
  if (stretch.rapid) boxes->rapid.merge(stretch.box);
  if (stretch.extruding) boxes->extruding.merge(stretch.box);
  if (stretch.cuts) {
    boxes->cutting.merge(stretch.box);
    boxes->tools[stretch.tool].merge(stretch.box);
  }
  if (stretch.routine) {
    boxes->routines.merge(stretch.box);
    return;
  }
  boxes->printAll.merge(stretch.box);
  if (stretch.extruding) boxes->printExtruding.merge(stretch.box);
  if (stretch.cuts) boxes->printCutting.merge(stretch.box);
}

void MoveTally::append(const MoveTally& later) {
  // A box holds the extremes of what went in, whatever the order: the later tally's boxes
  // join these as its moves would have, one by one.
  boxes_ = boxes();
  stretch_ = Stretch{};
  const Boxes added = later.boxes();
  boxes_.all.merge(added.all);
  boxes_.cutting.merge(added.cutting);
  boxes_.rapid.merge(added.rapid);
  boxes_.extruding.merge(added.extruding);
  boxes_.routines.merge(added.routines);
  boxes_.printAll.merge(added.printAll);
  boxes_.printCutting.merge(added.printCutting);
  boxes_.printExtruding.merge(added.printExtruding);
  // Read before simulator_ is replaced below. If this tally ended on tool 2, the later part's cuts
  // before its first T word join tool 2's box; if this one is itself still waiting for a T word,
  // they stay under kToolBefore for the next append().
  const int toolBefore = simulator_.tool();
  for (const auto& [tool, box] : added.tools) {
    boxes_.tools[tool == kToolBefore ? toolBefore : tool].merge(box);
  }
  // A later part without feeds still holds 0 for both limits, which would drag the minimum down.
  if (later.sawFeed_) {
    minFeed_ = sawFeed_ ? std::min(minFeed_, later.minFeed_) : later.minFeed_;
    maxFeed_ = sawFeed_ ? std::max(maxFeed_, later.maxFeed_) : later.maxFeed_;
    sawFeed_ = true;
  }
  sawE_ = sawE_ || later.sawE_;
  sawRoutine_ = sawRoutine_ || later.sawRoutine_;
  moveCount_ += later.moveCount_;
  arcCount_ += later.arcCount_;
  assumedOrigin_ = assumedOrigin_ || later.assumedOrigin_;
  const MotionSimulator earlier = simulator_;
  simulator_ = later.simulator_;
  simulator_.addUsedUnits(earlier);
  if (simulator_.tool() == kToolBefore) simulator_.setTool(toolBefore);
}

const Box& MoveTally::Boxes::workBox(bool sawE) const {
  if (routinesMarked) {
    // The print alone: the printer's routines stay where its profile put them.
    if (sawE && printExtruding.any) return printExtruding;
    if (printCutting.any) return printCutting;
    return printAll;
  }
  if (sawE && extruding.any) return extruding;
  if (cutting.any) return cutting;
  return all;
}

// Works on a copy, so the stretch stays open and tallying can go on afterwards.
MoveTally::Boxes MoveTally::boxes() const {
  Boxes boxes = boxes_;
  merge(stretch_, &boxes);
  boxes.routinesMarked = sawRoutine_;
  return boxes;
}

}  // namespace pathwrangle
