/*
 * Turns the text of the turn and mirror options into requests and builds the matching output name
 * suffix. Both readers fill a local request and copy it to the caller's optional only once the
 * whole text has passed, so after an error the caller's value is as it was. Amounts go through one
 * helper that checks the text before reading it.
 */
#include "cli/turn_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "rewrite/amount_units.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// Reads an amount with an optional unit into `*amount`; the reason it is none, or "".
std::string_view readAmount(std::string_view text, UnitAmount* amount) {
  const std::string_view problem = unitAmountProblem(text);
  if (problem.empty()) *amount = readUnitAmount(text);
  return problem;
}

}  // namespace

std::string readTurnOption(const char* text, std::optional<TurnRequest>* request) {
  const std::string_view all(text);
  const std::size_t at = all.find('@');
  // Without an '@', `at` is npos and this takes the whole text.
  const std::string_view degrees = all.substr(0, at);
  TurnRequest turn;
  const char* end = degrees.data() + degrees.size();
  const std::from_chars_result read = std::from_chars(degrees.data(), end, turn.degrees);
  // Tested before the general check below, which would call 1e999 not a number.
  if (read.ec == std::errc::result_out_of_range) {
    return messages::invalidTurn(all, messages::kNotFinite);
  }
  // Stopping short of `end` means trailing text: "90deg" stops at the 'd' and is refused.
  if (degrees.empty() || read.ec != std::errc() || read.ptr != end) {
    return messages::invalidTurn(all, messages::kNotANumber);
  }
  // from_chars accepts "inf" and "nan" without an error, so they are caught here.
  if (!std::isfinite(turn.degrees)) return messages::invalidTurn(all, messages::kNotFinite);
  if (at != std::string_view::npos) {
    const std::string_view centre = all.substr(at + 1);
    const std::size_t comma = centre.find(',');
    if (comma == std::string_view::npos) {
      return messages::invalidTurn(all, messages::kTurnNeedsACentre);
    }
    std::string_view problem = readAmount(centre.substr(0, comma), &turn.x);
    if (problem.empty()) problem = readAmount(centre.substr(comma + 1), &turn.y);
    if (!problem.empty()) return messages::invalidTurn(all, problem);
  }
  *request = turn;
  return "";
}

std::string readMirrorOption(const char* text, std::optional<MirrorRequest>* request) {
  const std::string_view all(text);
  MirrorRequest mirror;
  // "x" and "x@5" pass, "xy" does not; the size test keeps all[1] within the text.
  if (all.empty() || (all.size() > 1 && all[1] != '@')) {
    return messages::invalidMirror(all, messages::kMirrorNeedsAnAxis);
  }
  if (all[0] == 'x' || all[0] == 'X') {
    mirror.axis = 0;
  } else if (all[0] == 'y' || all[0] == 'Y') {
    mirror.axis = 1;
  } else {
    return messages::invalidMirror(all, messages::kMirrorNeedsAnAxis);
  }
  if (all.size() > 1) {
    // For "x@" this substr is valid but empty, leaving the verdict to readAmount.
    const std::string_view problem = readAmount(all.substr(2), &mirror.at);
    if (!problem.empty()) return messages::invalidMirror(all, problem);
  }
  *request = mirror;
  return "";
}

std::string turnNameSuffix(const std::optional<TurnRequest>& turn,
                           const std::optional<MirrorRequest>& mirror) {
  std::string suffix;
  if (turn) {
    char text[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same value,
    // with no terminating null, hence the end pointer below.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, turn->degrees);
    suffix += "_turned-" + std::string(text, written.ptr) + "deg";
  }
  if (mirror) suffix += mirror->axis == 0 ? "_mirrored-x" : "_mirrored-y";
  return suffix;
}

}  // namespace pathwrangle
