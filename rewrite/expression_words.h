#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rewrite/expression_text.h"
#include "rewrite/in_place_line.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {

/// True for a line that assigns a parameter (#1=5, #<x>=[#1+2]) or is an o-word line (o100
/// sub, o101 if [...], o100 call [...]): it holds no word that is a position, and stays as
/// written.
bool isControlLine(std::string_view piece);

/// True when the code of `piece` (outside comments) holds a '{', which opens an expression of
/// RepRapFirmware or a Klipper template: words the tool cannot read, left as written.
bool hasBraceExpression(std::string_view piece);

/// Appends the parametric value `value` (what follows a word's letter: blanks, a sign, then a
/// parameter, an expression or a function call) with the edit of `letter` in `table` written
/// around it, for the controller to work out: the amount added ("#1" moved by 10 is
/// "[#1+10]", by -10 "[#1-10]"), then the factor ("[[#1+10]*1.5]"), then the amount that
/// places the job ("[[[#1+10]*1.5]+4]"); the blanks before it are
/// kept, and each number is the shortest decimal that reads back as the run's amount or factor.
/// Appends `value` as it is when the edit leaves every value as it is.
void appendWrappedValue(std::string_view value, unsigned char letter, const WordEdits::Table& table,
                        std::string* out);

/// What rewriting one line of parameters or expressions did.
struct WrappedResult {
  InPlaceResult inPlace;           ///< of the literal numbers
  std::uint64_t wrappedWords = 0;  ///< parametric words the controller will move
};

/// Text reused from line to line by appendWrapped.
struct WrapScratch {
  std::string text;
  PlacedWords placed;
};

/// Appends `piece`, whose words `placed` has read with parameters, with each parametric word
/// that `table` changes wrapped where it stands (see appendWrappedValue) and each literal number
/// that it changes rewritten in place (see appendInPlace; `inch` when G20 is in force). A
/// checksum is not made again for a wrapped word: lines with one must not be given.
WrappedResult appendWrapped(std::string_view piece, const PlacedWords& placed,
                            const WordEdits::Table& table, bool inch, WrapScratch* scratch,
                            std::string* out);

}  // namespace pathwrangle
