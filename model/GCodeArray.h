#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/GCode.h"

namespace pathwrangle {

/// One line of G-code: its words in the order they were added. The words handed out by
/// pairAt() are the stored words themselves; they stay valid until the line is changed by
/// adding, parsing or clearing.
class GCodeArray {
 public:
  /// The position indexOf() gives for a word the line does not hold.
  static constexpr std::int64_t kNotFound = INT64_MAX;

  GCodeArray() = default;

  /// Appends a word with `letter` (stored as given) and `value`.
  void addCodeFor(std::string_view letter, float value);
  /// Removes every word; the storage is kept for the next line.
  void clear() { count_ = 0; }
  std::uint32_t count() const { return static_cast<std::uint32_t>(count_); }

  /// Word access by index; the index must lie in 0 .. count() - 1.
  const std::string& letterAt(std::int32_t index) const { return codes_[index].letter(); }
  float ValueAt(std::int32_t index) const { return codes_[index].value(); }
  GCode& pairAt(std::int32_t index) { return codes_[index]; }
  const GCode& pairAt(std::int32_t index) const { return codes_[index]; }

  /// The position of this very word object (compared by identity), or kNotFound.
  std::int64_t indexOf(const GCode& code) const;

  /// Upper-cases `text` (Unicode, root locale) and appends its words; see parseUpperCase.
  void parse(std::string_view text);

  /// Appends the words of `text`, which must already be upper case but for ASCII letters
  /// (they are read as their upper case). The first character, whatever it is, is the first
  /// word's letter. After it, each letter, '[', ']' and ',' starts a new word whose letter it
  /// is; a word's value is the leading number of the text up to the next word start (0 when
  /// there is none). A '(' ends parsing: what follows it is a comment. An empty text adds
  /// nothing.
  void parseUpperCase(std::string_view text);

  /// Like parseUpperCase, but stops once `maxWords` words have been added and more follow.
  /// Returns the length of `text` that was parsed: the rest, if any, begins with the next
  /// word's letter, and parsing it with another call gives the words that parseUpperCase
  /// would have added. This bounds the memory a very long line needs.
  std::size_t parseUpperCasePrefix(std::string_view text, std::size_t maxWords);

  /// The common line in one pass: clears the record and parses `text` as parseUpperCase would,
  /// provided the text holds only ASCII letters, digits, '.', '+', '-', blanks and tabs, starts
  /// with a letter, has no two letters in a row and at most `maxWords` words. Returns false for
  /// any other text, leaving the record's words unspecified.
  bool parsePlainWords(std::string_view text, std::size_t maxWords) {
    return parsePlainWordsOf<false>(text, maxWords);
  }
  /// The same, but only the words of G, M and L (the letters whose values name modes) are
  /// given their values; every other word's value is 0.
  bool parsePlainModeWords(std::string_view text, std::size_t maxWords) {
    return parsePlainWordsOf<true>(text, maxWords);
  }

  /// Adds `amount` to every word whose letter is `letter`.
  void translateParameter(std::string_view letter, float amount);

  /// Multiplies every word whose letter is `letter` by `factor` (see GCode::scale), printing
  /// the negative-value warning on standard output for each negative X, Y or Z value.
  void scaleValueFor(std::string_view letter, float factor);

  /// The line as text: each word followed by one blank, then a line feed.
  std::string stringValue() const;
  /// Appends stringValue() to `*out`.
  void appendText(std::string* out) const;
  /// Appends the words of stringValue(), each followed by one blank, without the line feed.
  void appendWords(std::string* out) const;

  /// Prints each word as '<letter> <value with six decimals>' on standard output.
  void dump() const;

 private:
  // addCodeFor for a one-character letter, without a temporary text for it.
  void addLetterCode(char letter, float value) {
    if (count_ < codes_.size()) {
      codes_[count_].setLetter(letter);
      codes_[count_].setValue(value);
      ++count_;
    } else {
      addCodeFor(std::string_view(&letter, 1), value);
    }
  }

  template <bool kModesOnly>
  bool parsePlainWordsOf(std::string_view text, std::size_t maxWords);

  // Words past count_ are cleared slots kept so that their letters' storage is reused.
  std::vector<GCode> codes_;
  std::size_t count_ = 0;
  std::string upperCaseScratch_;
};

}  // namespace pathwrangle
