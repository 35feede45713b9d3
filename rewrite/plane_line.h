#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/GCodeArray.h"
#include "model/modal_state.h"
#include "rewrite/in_place_line.h"
#include "rewrite/plane_map.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {

/// Turns and mirrors the lines of words a LineTransformer rewrites, once their words are
/// translated and scaled, following the position from line to line: X and Y (and the arc
/// centre and spline words) are mapped, a line naming one of X and Y gets the other next to
/// it where the map mixes them, and G2 and G3 words are swapped where the map makes arcs of
/// the line's plane run the other way.
class PlaneLines {
 public:
  explicit PlaneLines(const PlaneMap& map) : follower_(map) {}

  /// Maps the words of `*record`, a whole line of role `role` whose words gave `facts`,
  /// already edited. Nothing changes unless kMapped is returned.
  PlaneFollower::Step mapRecord(const LineRole& role, const LineFacts& facts, GCodeArray* record);

  /// Appends the plain line `piece` of role `role` whose words gave `facts` to `*out`, each
  /// number edited by `table` and mapped, rewritten where it stands (`inch` when G20 is in
  /// force), an added word written right after its partner and a checksum made again; every
  /// other byte is kept. Nothing is appended unless kMapped is returned.
  PlaneFollower::Step appendInPlace(std::string_view piece, const LineRole& role,
                                    const LineFacts& facts, const WordEdits::Table& table,
                                    bool inch, std::string* out, InPlaceResult* result);

  /// Writes into `*text`, a copy of a line of parameters of role `role` whose literal words gave
  /// `facts` and stand where `placed` says, the G41 and G42 words (G41.1, G42.1) the map swaps,
  /// each swapped where it stands: the text keeps its length, and `placed` stays true of it.
  void swapSideWords(const LineRole& role, const LineFacts& facts, const PlacedWords& placed,
                     std::string* text) const;

  /// Follows the position through the line `piece` of role `role` whose words gave `facts`,
  /// its numbers edited by `table` (as appendInPlace reads them), writing nothing: for a run
  /// that maps nothing but must know where the tool stands.
  void follow(std::string_view piece, const LineRole& role, const LineFacts& facts,
              const WordEdits::Table& table);
  /// The same for the words of `record`, already edited (as mapRecord reads them).
  void followRecord(const LineRole& role, const LineFacts& facts, const GCodeArray& record);

  /// A line kept as it is (parameters, expressions) may have moved the tool anywhere.
  void lose() { follower_.lose(); }

  /// Where the tool is followed to (see PlaneFollower::where), and going on from there.
  PlaneFollower::Where where() const { return follower_.where(); }
  void resume(const PlaneFollower::Where& where) { follower_.resume(where); }

 private:
  // The words of `record` the map moves, into `*words`.
  static void takeRecordWords(const LineRole& role, const GCodeArray& record, PlaneWords* words);
  // The words of placed_, read from `piece`, that the map moves, edited by `table`, into
  // `*words`; their values as written into `*original` and the index of each one's last word
  // into `*last`.
  void takePlacedWords(const LineRole& role, const WordEdits::Table& table, PlaneWords* words,
                       std::array<double, 6>* original, std::array<std::int32_t, 6>* last) const;
  // Reads the words of the plain line `piece` that a line of `role` edited by `table` needs.
  void placeNeededWords(std::string_view piece, const LineRole& role, const WordEdits::Table& table,
                        bool swaps);

  PlaneFollower follower_;
  std::vector<GCode> words_;
  PlacedWords placed_;
};

}  // namespace pathwrangle
