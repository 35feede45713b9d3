#include "preview/preview_part.h"

#include <cstdint>

namespace pathwrangle {

void PreviewPart::resume(const MotionSimulator& before) {
  // A part after one that had a T word starts with its tool; else with the tool guessed for
  // the block, or the one its first part was given.
  if (before.tool() != kToolBefore) following_->tool = before.tool();
  guess_ = following_->tool;
  simulator_.resume(before);
  simulator_.setTool(kToolBefore);
  following_->look = following_->paths->look();
}

void PreviewPart::take(const LineRecordReader& record, std::uint64_t) {
  if (record.unevaluated()) {
    Item item{};
    item.flags = kUnevaluated;
    items_.push_back(item);
    return;
  }
  // The input's path takes the record's own; the rewritten path's, copies it edits.
  LineRole role = record.role();
  const WordValues* values = &record.values();
  WordValues edited;
  if (following_->edits != nullptr) {
    edited = record.values();
    following_->edits->apply(&role, record.facts(), &edited);
    values = &edited;
  }
  printing_ = printing_ || values->has('E');
  moves_.clear();
  if (following_->planning) {
    const PlanStart start{simulator_.position(), simulator_.e()};
    simulator_.run(role, record.facts(), *values, &moves_);
    addPlanSteps(role, record.facts(), *values, simulator_, start, moves_, &steps_);
  } else {
    simulator_.run(role, record.facts(), *values, &moves_);
  }
  const bool inches = record.role().inches;
  const bool printing = printing_ || following_->look.printing();
  for (const Move& move : moves_) {
    PreviewPaths::Hint hint;
    if (move.tool == kToolBefore) {
      Move guessed = move;
      guessed.tool = guess_;
      hint = following_->look.hint(guessed, printing, inches);
    } else {
      hint = following_->look.hint(move, printing, inches);
    }
    Item item;
    item.from = move.from;
    item.to = move.to;
    item.tool = move.tool;
    item.grid = hint.grid <= UINT32_MAX ? static_cast<std::uint32_t>(hint.grid) : 0;
    item.arc = 0;
    item.kind = move.kind;
    item.fromAxes = static_cast<std::uint8_t>(move.fromAxes | (move.routine ? kRoutineMove : 0));
    item.toAxes = move.toAxes;
    item.flags = static_cast<std::uint8_t>(
        (move.extruding ? kExtruding : 0) | (printing_ ? kPrinting : 0) | (inches ? kInches : 0) |
        (hint.covered ? kCovered : 0) | (hint.chordsCovered ? kChordsCovered : 0) |
        (hint.endCovered ? kEndCovered : 0) | (hint.leaving ? kLeaving : 0));
    if (move.kind == Move::Kind::kArc) {
      item.arc = static_cast<std::uint32_t>(arcs_.size());
      arcs_.push_back(ArcItem{move.arc, hint.pixel, hint.sweep, hint.swept, hint.extremes, hint.low,
                              hint.high, hint.end});
    }
    items_.push_back(item);
  }
}

void PreviewPart::drawOn(PreviewPaths* paths, Drawing* drawing) const {
  Move move;
  PreviewPaths::Hint hint;
  for (const Item& item : items_) {
    if ((item.flags & kUnevaluated) != 0) {
      paths->unevaluated();
      continue;
    }
    move.kind = item.kind;
    move.from = item.from;
    move.to = item.to;
    move.fromAxes = static_cast<std::uint8_t>(item.fromAxes & ~kRoutineMove);
    move.routine = (item.fromAxes & kRoutineMove) != 0;
    move.toAxes = item.toAxes;
    move.extruding = (item.flags & kExtruding) != 0;
    move.tool = item.tool == kToolBefore ? drawing->tool : item.tool;
    hint.grid = item.grid;
    hint.covered = (item.flags & kCovered) != 0;
    hint.chordsCovered = (item.flags & kChordsCovered) != 0;
    hint.endCovered = (item.flags & kEndCovered) != 0;
    hint.leaving = (item.flags & kLeaving) != 0;
    hint.extremes = false;
    if (item.kind == Move::Kind::kArc) {
      const ArcItem& arc = arcs_[item.arc];
      move.arc = arc.path;
      hint.pixel = arc.pixel;
      hint.sweep = arc.sweep;
      hint.swept = arc.swept;
      hint.extremes = arc.extremes;
      hint.low = arc.low;
      hint.high = arc.high;
      hint.end = arc.end;
    }
    paths->draw(move, drawing->printing || (item.flags & kPrinting) != 0,
                (item.flags & kInches) != 0, &hint);
  }
  if (simulator_.tool() != kToolBefore) drawing->tool = simulator_.tool();
  drawing->printing = drawing->printing || printing_;
}

}  // namespace pathwrangle
