#include "rewrite/word_edits.h"

#include <bit>

#include "model/letters.h"

namespace pathwrangle {

WordEdits::WordEdits(const Offsets& offsets, const ScaleFactors& factors) : factors_(factors) {
  for (const GCode& offset : offsets) {
    if (offset.isTranslatable()) {
      amountsByLetter_[static_cast<unsigned char>(offset.letter()[0])].push_back(offset.value());
    }
  }
}

const WordEdits::Table& WordEdits::tableFor(const LineRole& role) {
  const std::uint16_t key = role.key();
  if (key == lastKey_) return *lastTable_;
  std::unique_ptr<Table>& slot = tables_[key];
  lastKey_ = key;
  if (slot) {
    lastTable_ = slot.get();
    return *slot;
  }
  slot = std::make_unique<Table>();
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char letter = static_cast<char>(byte);
    const WordRule rule = wordRule(role, letter);
    std::vector<float>& amounts = slot->amounts[byte];
    if (rule.ownKey) amounts = amountsByLetter_[byte];
    if (rule.axis >= 0) {
      const std::vector<float>& axis =
          amountsByLetter_[static_cast<unsigned char>("XYZ"[rule.axis])];
      amounts.insert(amounts.end(), axis.begin(), axis.end());
    }
    LetterEdit& edit = slot->edits[byte];
    edit.single = amounts.size() == 1 ? amounts[0] : -0.0f;
    edit.several = amounts.size() > 1;
    edit.factor = factors_.of(rule.scale);
    edit.warns = (letterTraits(letter) & letter_traits::kDirectional) != 0 &&
                 rule.scale != ScaleBy::kNone && !(edit.factor == 1.0f);
  }
  lastTable_ = slot.get();
  return *slot;
}

void WordEdits::apply(const LineRole& role, WordValues* values) {
  const Table& table = tableFor(role);
  for (std::uint32_t left = values->letters(); left != 0; left &= left - 1) {
    const char letter = static_cast<char>('A' + std::countr_zero(left));
    values->set(letter, table.edited(static_cast<unsigned char>(letter), values->get(letter)));
  }
}

}  // namespace pathwrangle
