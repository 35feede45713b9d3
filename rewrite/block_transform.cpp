/*
 * Runs a transformer over one block of lines apart from the rest of the file, starting from the
 * state that earlier lines leave and handing out the state after its own. guessCarried works out
 * such a starting state from a few lines and drops their text; transformBlock keeps the text and
 * the results.
 */
#include "rewrite/block_transform.h"

#include "platform/block_pieces.h"

namespace pathwrangle {

void transformBlock(const TransformerMaker& make, const BlockText& block,
                    const LineTransformer::Carried& start, TransformedBlock* result,
                    LineWatch* watch) {
  // Declared before the transformer that is given its address, so that it is destroyed after it.
  GCodeArray record;
  const std::unique_ptr<LineTransformer> transformer = make(&record);
  if (watch != nullptr) transformer->setWatch(watch);
  if (!block.first) transformer->resume(start);
  // Taken before the first line is read, while it is still the starting state.
  result->start = transformer->carried();
  result->output.clear();
  BlockPieces pieces(block.text, block.last, block.plainBreaks);
  std::string_view piece;
  std::string_view lineBreak;
  // The refusal is tested first, so that no piece is taken after the refused one.
  while (transformer->refusedLine() == 0 && pieces.next(&piece, &lineBreak)) {
    transformer->transformLine(piece, lineBreak, pieces.atFinalPiece(), &result->output);
  }
  result->end = transformer->carried();
  result->stats = transformer->stats();
  result->lines = transformer->lineNumber();
  result->refusedLine = transformer->refusedLine();
  result->refusal = transformer->refusal();
}

LineTransformer::Carried guessCarried(const TransformerMaker& make,
                                      const LineTransformer::Carried& from, std::string_view recent,
                                      bool plainBreaks, LineWatch* watch) {
  GCodeArray record;
  const std::unique_ptr<LineTransformer> transformer = make(&record);
  transformer->resume(from);
  if (watch != nullptr) transformer->setWatch(watch);
  BlockPieces pieces(recent, false, plainBreaks);
  std::string scratch;
  std::string_view piece;
  std::string_view lineBreak;
  // A refused line leaves the modes it names in force as any other does.
  while (pieces.next(&piece, &lineBreak)) {
    transformer->transformLine(piece, lineBreak, false, &scratch);
    scratch.clear();
  }
  return transformer->carried();
}

}  // namespace pathwrangle
