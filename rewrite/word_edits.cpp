#include "rewrite/word_edits.h"

#include <bit>

#include "model/letters.h"

namespace pathwrangle {

WordEdits::WordEdits(const Offsets& offsets, const ScaleFactors& factors) : factors_(factors) {
  for (auto& placing : placingByLetter_) placing.fill(-0.0f);
  for (const Offset& offset : offsets) {
    if (!offset.isTranslatable()) continue;
    const auto byte = static_cast<unsigned char>(offset.letter()[0]);
    for (int inches = 0; inches < 2; ++inches) {
      const float amount = amountIn(UnitAmount{offset.value(), offset.unit}, inches == 1);
      if (offset.placing) {
        placingByLetter_[inches][byte] += amount;
      } else {
        amountsByLetter_[inches][byte].push_back(amount);
      }
    }
  }
}

const WordEdits::Table& WordEdits::tableFor(const LineRole& role) {
  const int inches = role.inches ? 1 : 0;
  const auto key = static_cast<std::uint16_t>(role.key() + inches * LineRole::kKeys);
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
    LetterEdit& edit = slot->edits[byte];
    if (rule.ownKey) {
      amounts = amountsByLetter_[inches][byte];
      edit.after = placingByLetter_[inches][byte];
    }
    if (rule.axis >= 0) {
      const auto axisLetter = static_cast<unsigned char>("XYZ"[rule.axis]);
      const std::vector<float>& axis = amountsByLetter_[inches][axisLetter];
      amounts.insert(amounts.end(), axis.begin(), axis.end());
      edit.after += placingByLetter_[inches][axisLetter];
    }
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
