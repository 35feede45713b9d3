/*
 * Compares the number writers with snprintf, byte for byte, for chosen edge values and up to four
 * million random bit patterns. writeWholeNumber and writeFourDecimals are checked first.
 * writeWordNumber is then checked against wordNumberByParts, which picks among the separate
 * writers, so its expected text rests on them.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "tests/support/float_bits.h"

namespace pathwrangle {
namespace {

std::string wordNumberByParts(float value, bool shortest) {
  char text[kNumberTextCapacity];
  // The upper bound is exclusive, and 2147483520 is the largest float below it. Infinities equal
  // their own trunc, so it is the bounds that keep them out of the whole numbers.
  const bool whole = std::isnan(value) || (value >= -2147483648.0f && value < 2147483648.0f &&
                                           value == std::trunc(value));
  if (whole) return std::string(text, writeWholeNumber(text, value));
  if (shortest) return std::string(text, writeShortestFixed(text, value));
  return std::string(text, writeFourDecimals(text, value));
}

TEST(NumberText, MatchesCFormattingForASampleOfAllFloats) {
  // Every exponent is covered many times over; the exhaustive check of all 2^32 patterns is
  // the separate number_text_exhaustive program.
  const auto expectCFormatting = [](float value) {
    char expected[128];
    char actual[kNumberTextCapacity];
    std::snprintf(expected, sizeof expected, "%.0f", static_cast<double>(value));
    EXPECT_EQ(std::string(actual, writeWholeNumber(actual, value)), expected) << bitsOf(value);
    std::snprintf(expected, sizeof expected, "%.4f", static_cast<double>(value));
    EXPECT_EQ(std::string(actual, writeFourDecimals(actual, value)), expected) << bitsOf(value);
    for (const bool shortest : {false, true}) {
      EXPECT_EQ(std::string(actual, writeWordNumber(actual, value, shortest)),
                wordNumberByParts(value, shortest))
          << bitsOf(value);
    }
  };
  // 0.03125 is exactly halfway at four decimals and comes out as 0.0312; 8388607.5 is the largest
  // float with a fraction.
  for (const float value : {0.03125f, -0.03125f, 0.00005f, -0.00004f, 8388607.5f, 8388608.0f, 2.5f,
                            -0.5f, 1e30f, -3.4028235e38f, -0.0f, 9999.99995f, 0.99995f,
                            -2147483648.0f, 2147483648.0f, 2147483520.0f}) {
    expectCFormatting(value);
  }
  std::mt19937 random(7);
  for (int i = 0; i < 4'000'000 && !HasFailure(); ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    expectCFormatting(value);
  }
}

}  // namespace
}  // namespace pathwrangle
