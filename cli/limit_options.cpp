#include "cli/limit_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "texts/messages.h"

namespace pathwrangle {

std::string readLimitsOption(const char* text, LimitValues* limits) {
  std::string_view rest(text);
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    const std::size_t equals = piece.find('=');
    const std::optional<Limit> limit =
        equals == std::string_view::npos ? std::nullopt : limitNamed(piece.substr(0, equals));
    if (!limit) return messages::invalidLimit(piece, messages::kLimitNeedsAName);
    const std::string_view number = piece.substr(equals + 1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value) ||
        value < 0.0) {
      return messages::invalidLimit(piece, messages::kLimitNotANumber);
    }
    // Klipper refuses a cruise ratio of 1: no move would cruise, nor ever speed up.
    if (*limit == Limit::kMinimumCruiseRatio && value >= 1.0) {
      return messages::invalidLimit(piece, messages::kLimitNotARatio);
    }
    (*limits)[static_cast<std::size_t>(*limit)] = value;
    if (comma == std::string_view::npos) return "";
    rest = rest.substr(comma + 1);
  }
}

}  // namespace pathwrangle
