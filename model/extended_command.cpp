/*
 * Turns a SET_VELOCITY_LIMIT line into numbers keyed by letter. The line is cut into words at
 * blanks, from left to right: the first word decides whether it is this command, and each later
 * NAME=VALUE word is looked up in a small table that gives its letter and lower bound. A failing
 * word ends the reading at once and leaves the values set before it, so these count only when the
 * result is true.
 */
#include "model/extended_command.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pathwrangle {
namespace {

bool sameLetters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c =
        text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    if (c != upper[i]) return false;
  }
  return true;
}

// A carriage return counts as a blank, so that the last value of a line ending in CR LF still
// parses to its end.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool readVelocityLimit(std::string_view piece, WordValues* values) {
  using namespace velocity_limit;
  // Klipper drops what follows a ';', and reads the rest as a name and NAME=VALUE pairs.
  piece = piece.substr(0, piece.find(';'));
  std::size_t at = 0;
  // Gives the next word and moves `at` past it; an empty result means the line is used up, which
  // ends the loop over the pairs.
  const auto word = [&] {
    while (at < piece.size() && blank(piece[at])) ++at;
    const std::size_t start = at;
    while (at < piece.size() && !blank(piece[at])) ++at;
    return piece.substr(start, at - start);
  };
  if (!sameLetters(word(), "SET_VELOCITY_LIMIT")) return false;
  values->clear();
  // Each with the least value Klipper takes, and whether that least is taken too; the cruise
  // ratio stays below 1.
  struct Parameter {
    std::string_view name;
    char letter;
    bool zeroTaken;
  };
  constexpr std::array<Parameter, 5> kParameters = {
      {{"VELOCITY", kVelocity, false},
       {"ACCEL", kAccel, false},
       {"ACCEL_TO_DECEL", kAccelToDecel, false},
       {"MINIMUM_CRUISE_RATIO", kCruiseRatio, true},
       {"SQUARE_CORNER_VELOCITY", kCornerVelocity, true}}};
  for (std::string_view pair = word(); !pair.empty(); pair = word()) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = pair.substr(0, equals);
    const std::string_view text = pair.substr(equals + 1);
    // A name outside the table matches no entry: its pair is passed over with its value unchecked.
    for (const Parameter& parameter : kParameters) {
      if (!sameLetters(name, parameter.name)) continue;
      float value = 0.0f;
      // The number must fill the whole text: ACCEL=3000 passes, while ACCEL=, ACCEL=3000x and
      // ACCEL=+3000 are refused. from_chars also reads inf and nan, hence the finite test.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
          value < 0.0f || (value == 0.0f && !parameter.zeroTaken) ||
          (parameter.letter == kCruiseRatio && value >= 1.0f)) {
        return false;
      }
      values->set(parameter.letter, value);
    }
  }
  return true;
}

}  // namespace pathwrangle
