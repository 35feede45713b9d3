#pragma once

#include <string_view>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "rewrite/in_place_line.h"

namespace pathwrangle {

/// The literal words of a line of parameters or expressions that `placed` has read (see
/// placeWords), into `*words` (cleared first), when every parametric word among them leaves
/// the line's move known: a feed, a speed or another axis given by a parameter, as in
/// `G3 X1 Y2 I0.5 J0.8 F#100`. False, and `*words` left empty, when a word the move depends
/// on (a position, an arc's centre or radius, a G or M code, E, T) is parametric.
bool literalMotionWords(const PlacedWords& placed, GCodeArray* words);

/// The same for the line `piece` with parameters or expressions, read into `*placed`: false
/// too for a line of flow control or assignments, or one whose words cannot be placed.
bool literalMotionWords(std::string_view piece, PlacedWords* placed, GCodeArray* words);

/// `line`, as a line reader read `piece` into `*record`; but a line of parameters whose move
/// is known becomes the kWords line of its literal words, which `*record` then holds, so that
/// whatever follows the machine's moves follows it as any line of words.
CodeLine withLiteralMotion(const CodeLine& line, std::string_view piece, PlacedWords* placed,
                           GCodeArray* record);

}  // namespace pathwrangle
