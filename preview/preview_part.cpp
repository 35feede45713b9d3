#include "preview/preview_part.h"

namespace pathwrangle {

void PreviewPart::resume(const MotionSimulator& before) {
  // A part after one that had a T word starts with its tool; else with the tool guessed for
  // the block, or the one its first part was given.
  if (before.tool() != kToolBefore) following_->tool = before.tool();
  guess_ = following_->tool;
  simulator_.resume(before);
  simulator_.setTool(kToolBefore);
  look_ = following_->paths->look();
}

void PreviewPart::take(const LineRecordReader& record, std::uint64_t) {
  if (record.unevaluated()) {
    items_.push_back(Item{Move(), PreviewPaths::Hint(), printing_, false, true});
    return;
  }
  LineRole role = record.role();
  WordValues values = record.values();
  if (following_->edits != nullptr) following_->edits->apply(&role, record.facts(), &values);
  printing_ = printing_ || values.has('E');
  moves_.clear();
  simulator_.run(role, record.facts(), values, &moves_);
  const bool inches = record.role().inches;
  const bool printing = printing_ || look_.printing();
  for (const Move& move : moves_) {
    Move guessed = move;
    if (guessed.tool == kToolBefore) guessed.tool = guess_;
    items_.push_back(Item{move, look_.hint(guessed, printing, inches), printing_, inches, false});
  }
}

void PreviewPart::drawOn(PreviewPaths* paths, Drawing* drawing) const {
  for (const Item& item : items_) {
    if (item.unevaluated) {
      paths->unevaluated();
      continue;
    }
    const bool printing = drawing->printing || item.printing;
    if (item.move.tool == kToolBefore) {
      Move move = item.move;
      move.tool = drawing->tool;
      paths->draw(move, printing, item.inches, &item.hint);
    } else {
      paths->draw(item.move, printing, item.inches, &item.hint);
    }
  }
  if (simulator_.tool() != kToolBefore) drawing->tool = simulator_.tool();
  drawing->printing = drawing->printing || printing_;
}

}  // namespace pathwrangle
