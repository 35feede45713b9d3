/*
 * Recasts a line holding parameters as plain words when none of its parametric words shapes the
 * move. The overload taking `piece` places the words and passes them to the one that tests and
 * copies them; withLiteralMotion then swaps the reader's line for a kWords one.
 */
#include "rewrite/literal_motion.h"

#include <algorithm>

#include "model/letters.h"
#include "rewrite/expression_words.h"

namespace pathwrangle {

bool literalMotionWords(const PlacedWords& placed, GCodeArray* words) {
  words->clear();
  // The test runs over every word before the first is copied, so a refusal leaves `*words` empty.
  const bool known =
      std::none_of(placed.words.begin(), placed.words.end(), [](const PlacedWord& word) {
        return word.parametric &&
               (letterTraits(static_cast<char>(word.letter)) & letter_traits::kShapesMotion) != 0;
      });
  if (!known) return false;
  for (const PlacedWord& word : placed.words) {
    if (word.parametric) continue;
    const char letter = static_cast<char>(word.letter);
    words->addCodeFor(std::string_view(&letter, 1), static_cast<float>(valueOf(word.number)));
  }
  return true;
}

bool literalMotionWords(std::string_view piece, PlacedWords* placed, GCodeArray* words) {
  words->clear();
  if (isControlLine(piece) || !placeWords(piece, true, placed)) return false;
  return literalMotionWords(*placed, words);
}

CodeLine withLiteralMotion(const CodeLine& line, std::string_view piece, PlacedWords* placed,
                           GCodeArray* record) {
  // A polar move's end is known only from words the simulation does not read.
  if (line.kind != LineKind::kVerbatim || !line.parameters || line.polar ||
      !literalMotionWords(piece, placed, record)) {
    // The earlier tests leave `*record` as the reader filled it; once literalMotionWords has run
    // and refused, it is empty.
    return line;
  }
  CodeLine words;
  words.kind = LineKind::kWords;
  return words;
}

}  // namespace pathwrangle
