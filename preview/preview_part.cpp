/*
 * Packs the moves of a block's lines into bytes on a worker, and later plays them back into a
 * picture. A part is resumed from a machine state, then takes its lines one by one: each is
 * simulated, its moves looked up in the picture's ink and appended to the bytes. Drawing decodes
 * them front to back. Writer and reader each keep the last tool, grid and end, so a change to
 * one's field order or conditions needs the same change in the other.
 */
#include "preview/preview_part.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace pathwrangle {

void PreviewPart::resume(const MotionSimulator& before) {
  // A part after one that had a T word starts with its tool; else with the tool guessed for
  // the block, or the one its first part was given.
  if (before.tool() != kToolBefore) following_->tool = before.tool();
  // Kept per part, since the shared tool changes when a later part resumes after a T word.
  guess_ = following_->tool;
  simulator_.resume(before);
  // Set last, so that moves carry the placeholder until a T word replaces it, and drawOn() can
  // tell whether the part had one.
  simulator_.setTool(kToolBefore);
  if (following_->planning && following_->pool != nullptr) steps_ = following_->pool->take();
  if (following_->looking) following_->look = following_->paths->look();
}

void PreviewPart::take(LineRecordReader& record, std::uint64_t) {
  if (record.unevaluated()) {
    // Four bytes and nothing after them: the last end stays as it was on both sides, so the next
    // move may still leave out its start.
    const unsigned char head[4] = {kUnevaluated, 0, 0, 0};
    bytes_.insert(bytes_.end(), head, head + sizeof head);
    return;
  }
  // The input's path takes the record's own; the rewritten path's, as it edits them.
  LineRole role = record.role();
  if (following_->edits != nullptr) {
    following_->edits->apply(&role, record.facts(), record.mutableValues());
  }
  const WordValues* values = &record.values();
  // Set before the line's moves are written, so a line with the part's first E word already counts
  // as printing.
  printing_ = printing_ || values->has('E');
  moves_.clear();
  if (following_->planning) {
    // Taken before run() moves the simulator on from where the line starts.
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
    if (!following_->looking) {
      // Nothing found: the drawing finds it all.
    } else if (move.tool == kToolBefore) {
      // Only the lookup uses the guess; the placeholder is still what gets written. After a wrong
      // guess, the grid check in PreviewPaths::add decides whether the answers hold.
      Move guessed = move;
      guessed.tool = guess_;
      hint = following_->look.hint(guessed, printing, inches);
    } else {
      hint = following_->look.hint(move, printing, inches);
    }
    // A grid number too big for 32 bits becomes 0, which the drawing takes as no grid, rather than
    // a cut-off number that might match another.
    const auto grid = hint.grid <= UINT32_MAX ? static_cast<std::uint32_t>(hint.grid) : 0;
    const bool newTool = !any_ || move.tool != lastTool_;
    const bool newGrid = !any_ || grid != lastGrid_;
    // Compared as bytes: a start is left out only when the reader's copy of the last end is
    // identical.
    const bool newStart = !any_ || std::memcmp(&move.from, &lastTo_, sizeof(Point)) != 0;
    // Room for the longest case, an arc with every optional field; a field added below needs its
    // size added here.
    unsigned char written[4 + sizeof(int) + sizeof grid + 2 * sizeof(Point) + 4 +
                          5 * sizeof(double) + 2 * sizeof(double) + 3 * sizeof(Point)];
    written[0] = static_cast<std::uint8_t>(
        (move.extruding ? kExtruding : 0) | (printing_ ? kPrinting : 0) | (inches ? kInches : 0) |
        (hint.covered ? kCovered : 0) | (hint.chordsCovered ? kChordsCovered : 0) |
        (hint.endCovered ? kEndCovered : 0) | (hint.leaving ? kLeaving : 0));
    // A part's first move sets at least the tool, grid and start bits, 16 + 32 + 64 = 112, so
    // decoding never depends on an earlier part.
    written[1] = static_cast<std::uint8_t>(
        static_cast<std::uint8_t>(move.kind) | (move.routine ? kRoutineMove : 0) |
        (newTool ? kNewTool : 0) | (newGrid ? kNewGrid : 0) | (newStart ? kNewStart : 0) |
        (following_->looking ? 0 : kUnhinted));
    written[2] = move.fromAxes;
    written[3] = move.toAxes;
    std::size_t size = 4;
    const auto add = [&](const auto& value) {
      std::memcpy(written + size, &value, sizeof value);
      size += sizeof value;
    };
    if (newTool) add(move.tool);
    if (newGrid) add(grid);
    if (newStart) add(move.from);
    add(move.to);
    if (move.kind == Move::Kind::kArc) {
      const ArcPath& arc = move.arc;
      // Without looking, this bit may be set with no end written; kUnhinted keeps the reader from
      // expecting one.
      const bool offEnd = std::memcmp(&hint.end, &move.to, sizeof(Point)) != 0;
      for (const int axis : arc.axes) written[size++] = static_cast<unsigned char>(axis);
      written[size++] = static_cast<unsigned char>((hint.swept ? kSwept : 0) |
                                                   (hint.extremes ? kExtremes : 0) |
                                                   (offEnd ? kOffEnd : 0));
      for (const double value : {arc.centreA, arc.centreB, arc.radius, arc.start, arc.sweep}) {
        add(value);
      }
      if (following_->looking) {
        add(hint.pixel);
        if (hint.swept) add(hint.sweep);
        if (hint.extremes) {
          add(hint.low);
          add(hint.high);
        }
        if (offEnd) add(hint.end);
      }
    }
    bytes_.insert(bytes_.end(), written, written + size);
    lastTool_ = move.tool;
    lastGrid_ = grid;
    lastTo_ = move.to;
    any_ = true;
  }
}

void PreviewPart::drawOn(PreviewPaths* paths, Drawing* drawing) const {
  Move move;
  PreviewPaths::Hint hint;
  int tool = 0;
  const unsigned char* const end = bytes_.data() + bytes_.size();
  for (const unsigned char* at = bytes_.data(); at < end;) {
    std::array<std::uint8_t, 4> head;
    std::memcpy(&head, at, sizeof head);
    at += sizeof head;
    const std::uint8_t flags = head[0], more = head[1];
    if ((flags & kUnevaluated) != 0) {
      paths->unevaluated();
      continue;
    }
    const auto read = [&at](auto* value) {
      std::memcpy(value, at, sizeof *value);
      at += sizeof *value;
    };
    if ((more & kNewTool) != 0) read(&tool);
    if ((more & kNewGrid) != 0) {
      std::uint32_t grid = 0;
      read(&grid);
      hint.grid = grid;
    }
    if ((more & kNewStart) != 0) {
      read(&move.from);
    } else {
      // Must come before the new end is read over the old one.
      move.from = move.to;
    }
    read(&move.to);
    move.kind = static_cast<Move::Kind>(more & kKindBits);
    move.fromAxes = head[2];
    move.toAxes = head[3];
    move.routine = (more & kRoutineMove) != 0;
    move.extruding = (flags & kExtruding) != 0;
    // The local tool keeps the placeholder, so later moves without kNewTool are resolved the same
    // way.
    move.tool = tool == kToolBefore ? drawing->tool : tool;
    hint.covered = (flags & kCovered) != 0;
    hint.chordsCovered = (flags & kChordsCovered) != 0;
    hint.endCovered = (flags & kEndCovered) != 0;
    hint.leaving = (flags & kLeaving) != 0;
    // Cleared for every move, or a line after an arc would widen the picture's box by that arc's.
    hint.extremes = false;
    std::uint8_t bits = 0;  // an arc's
    if (move.kind == Move::Kind::kArc) {
      ArcPath& arc = move.arc;
      for (int& axis : arc.axes) axis = *at++;
      bits = *at++;
      for (double* value : {&arc.centreA, &arc.centreB, &arc.radius, &arc.start, &arc.sweep}) {
        read(value);
      }
    }
    const bool hinted = (more & kUnhinted) == 0;
    if (hinted && move.kind == Move::Kind::kArc) {
      read(&hint.pixel);
      hint.swept = (bits & kSwept) != 0;
      if (hint.swept) read(&hint.sweep);
      hint.extremes = (bits & kExtremes) != 0;
      if (hint.extremes) {
        read(&hint.low);
        read(&hint.high);
      }
      if ((bits & kOffEnd) != 0) {
        read(&hint.end);
      } else {
        hint.end = move.to;
      }
    }
    paths->draw(move, drawing->printing || (flags & kPrinting) != 0, (flags & kInches) != 0,
                hinted ? &hint : nullptr);
  }
  // With tool 2 in use, a part whose last T word selects 3 leaves 3 for the next part; one without
  // a T word leaves 2.
  if (simulator_.tool() != kToolBefore) drawing->tool = simulator_.tool();
  drawing->printing = drawing->printing || printing_;
}

}  // namespace pathwrangle
