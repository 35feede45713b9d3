#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/GCodeArray.h"
#include "model/motion.h"
#include "tool/box.h"
#include "tool/code_line.h"

namespace pathwrangle {

/// Where a job goes, as one JSON object: the boxes of all moves in work coordinates, of the
/// cutting, rapid and extruding moves and of each tool's cuts, arcs with their true extent,
/// the range of feeds, the counts of moves and arcs and of the lines that were not evaluated.
/// Values are in millimetres. The closing line of a file this tool wrote is left out, as in
/// the text report.
class JsonReport {
 public:
  /// Takes one piece of text between line breaks; `finalPiece` tells whether it is the text
  /// after the last break.
  void addLine(std::string_view piece, bool finalPiece);

  /// Has `observer` called with each move counted, and whether the file has had E words so
  /// far (a printer's file, whose moves without extrusion are travel).
  void setMoveObserver(std::function<void(const Move& move, bool printing)> observer) {
    observer_ = std::move(observer);
  }

  /// The JSON object, followed by a line break. `file` names the input in it.
  std::string text(const std::string& file) const;

 private:
  // Enters a kWords line just read, whose first batch is in record_, and simulates it.
  void run(CodeLine line);
  void count(const Move& move);

  // The boxes a move can widen.
  struct Boxes {
    Box all, cutting, rapid, extruding;
    std::map<int, Box> tools;  // the cuts of each tool
  };
  // Consecutive moves that widen the same boxes widen one box first, merged into those when a
  // move of other boxes comes: a move's start, mostly the end of the one before, is then
  // counted once.
  struct Stretch {
    Box box;
    bool rapid = false;
    bool extruding = false;
    bool cuts = false;
    int tool = 0;
    Point end{};
    std::uint8_t endAxes = 0;
  };
  static void merge(const Stretch& stretch, Boxes* boxes);

  ModalLineReader reader_;
  GCodeArray record_;
  WordValues values_;
  MotionSimulator simulator_;
  std::vector<Move> moves_;
  bool closingPending_ = false;
  std::uint64_t lines_ = 0;
  Boxes boxes_;
  Stretch stretch_;
  bool sawE_ = false;
  bool sawFeed_ = false;
  double minFeed_ = 0.0;
  double maxFeed_ = 0.0;
  std::uint64_t moveCount_ = 0;
  std::uint64_t arcCount_ = 0;
  std::uint64_t machineLines_ = 0;
  std::uint64_t homeLines_ = 0;
  std::uint64_t expressionLines_ = 0;
  bool assumedOrigin_ = false;
  std::function<void(const Move& move, bool printing)> observer_;
};

}  // namespace pathwrangle
