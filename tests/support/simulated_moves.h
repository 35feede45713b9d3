#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/motion.h"
#include "platform/line_splitter.h"
#include "report/json_report.h"

namespace pathwrangle {

/// The moves the simulator makes of `program`, as the JSON report follows them.
inline std::vector<Move> movesOf(const std::string& program) {
  std::vector<Move> moves;
  JsonReport report;
  report.setMoveObserver([&](const Move& move, bool) { moves.push_back(move); });
  LineSplitter lines(program);
  std::string_view piece;
  while (lines.next(&piece)) report.addLine(piece, lines.atFinalPiece());
  report.finish();
  return moves;
}

}  // namespace pathwrangle
