#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/modal_state.h"
#include "model/motion.h"
#include "rewrite/offsets.h"
#include "rewrite/plane_map.h"
#include "rewrite/scale_factors.h"

namespace pathwrangle {

/// What a run's offsets and factors do to each word on lines of each role (see wordRule): a
/// word of a one-character letter has the amounts of its meaning on the line added, in list
/// order, is then scaled by its factor, and has the placing amounts of that meaning added.
/// Amounts with a unit are taken in the line's units (G20 or G21), so each role has a table
/// for each; a table is made the first time it is met.
class WordEdits {
 public:
  // What happens to a word of one letter. The amounts are added in list order: one directly,
  // several from the table's `amounts`, none as -0.0f, which leaves every value as it is, -0
  // included.
  struct LetterEdit {
    float single = -0.0f;
    float factor = 1.0f;
    float after = -0.0f;  ///< the placing amounts, added after the scale
    bool several = false;
    bool warns = false;  ///< a directional word that is scaled: warn when it is negative
  };
  struct Table {
    std::array<LetterEdit, 256> edits;
    std::array<std::vector<float>, 256> amounts;
    /// The same edits in double precision, for numbers rewritten from their text: each float
    /// amount and factor taken as the shortest decimal that reads back as it (0.1f as 0.1),
    /// which is what the command line said. `changes` tells the letters any edit applies to.
    std::array<double, 256> exactAmount{};
    std::array<double, 256> exactFactor{};
    std::array<double, 256> exactAfter{};  ///< the placing amounts, added after the scale
    std::array<bool, 256> changes{};
    /// The same once more as decimals, mantissa times 10^-places, where they have at most 15
    /// digits and no exponent: numbers of up to 15 digits are then edited exactly.
    struct DecimalEdit {
      bool exact = false;
      std::int8_t amountPlaces = 0;
      std::int8_t factorPlaces = 0;
      std::int64_t amount = 0;
      std::int64_t factor = 1;
    };
    std::array<DecimalEdit, 256> decimal{};

    /// `value`, read in double from a word of `letter`, moved and scaled.
    double editedExactly(unsigned char letter, double value) const {
      return (value + exactAmount[letter]) * exactFactor[letter] + exactAfter[letter];
    }

    /// `value` with the amounts of a word of `letter` added, not yet scaled.
    float moved(unsigned char letter, float value) const {
      const LetterEdit& edit = edits[letter];
      if (edit.several) {
        for (const float amount : amounts[letter]) value += amount;
      } else {
        value += edit.single;
      }
      return value;
    }
    /// `value` edited as a word of `letter` on a line of the table's role.
    float edited(unsigned char letter, float value) const {
      return moved(letter, value) * edits[letter].factor + edits[letter].after;
    }
  };

  WordEdits(const Offsets& offsets, const ScaleFactors& factors);

  /// The table of lines of `role`'s role.
  const Table& tableFor(const LineRole& role);

  /// The table of the print area a printer is told of (M555 X Y W H): X and Y move as absolute
  /// work positions, W and H are scaled by the magnitude of the X and Y factors, and every other
  /// word keeps its value; amounts in the units of `inches` lines.
  const Table& printAreaTable(bool inches);

  /// Edits `*values`, the values of a line of role `role`, as its words are edited.
  void apply(const LineRole& role, WordValues* values);
  /// The same, then turned and mirrored as the factors' plane map says, the position followed
  /// from line to line; `*role`'s arc motion is swapped where the map makes arcs run the other
  /// way, and a routine moved with --whole taken as print. Lines must come in order.
  void apply(LineRole* role, const LineFacts& facts, WordValues* values);

  /// True when the words of a line of `role` stay as written because it is part of a printer's
  /// routine, which moves only with --whole.
  bool keepsRoutine(const LineRole& role) const { return role.routine && !factors_.whole; }
  /// True with --whole: the routines move with the print.
  bool movesRoutines() const { return factors_.whole; }

  /// The turn and mirror after the edits, the placing amounts of X and Y added after them.
  const PlaneMap& planeMap() const { return factors_.plane; }
  /// Follows the position on from `where`, as a turn's rewriting carried it to the next line
  /// (see LineTransformer::Carried); nothing without a turn or mirror.
  void resume(const PlaneFollower::Where& where);

 private:
  // The -t amounts and the placing amounts of each letter, in millimetre lines [0] and in inch
  // lines [1].
  std::array<std::array<std::vector<float>, 256>, 2> amountsByLetter_;
  std::array<std::array<float, 256>, 2> placingByLetter_;
  ScaleFactors factors_;
  // A role's table for millimetre lines at its key, for inch lines kKeys above; the print
  // area's table likewise, one per unit.
  std::array<std::unique_ptr<Table>, 2 * LineRole::kKeys> tables_;
  std::array<std::unique_ptr<Table>, 2> printArea_;
  std::unique_ptr<PlaneFollower> follower_;      // with a plane map
  std::uint16_t lastKey_ = 2 * LineRole::kKeys;  // the key of lastTable_
  const Table* lastTable_ = nullptr;
};

}  // namespace pathwrangle
