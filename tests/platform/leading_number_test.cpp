/*
 * Holds leadingNumber and leadingNumberWithoutExponent to fixed tables and then to the C library.
 * The tables pin what counts as part of a number and how many bytes the second reader uses. The
 * last test builds random texts from a fixed seed and wants the same bits as strtof gives.
 * Comparing bits tells 0 from -0, which == does not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <tuple>

#include "platform/leading_number.h"
#include "tests/support/float_bits.h"

namespace pathwrangle {
namespace {

TEST(LeadingNumber, ReadsTheLongestDecimalPrefix) {
  const float inf = std::numeric_limits<float>::infinity();
  // Above 2^24 floats lie two apart: 16777217 sits between 16777216 and 16777218 and goes down,
  // 16777219 goes up to 16777220. An exponent without digits is left out, so 1e+ reads as 1.
  const std::pair<const char*, float> cases[] = {
      {"10", 10.0f},       {" \t 10", 10.0f},    {"+1", 1.0f},        {"-5.5", -5.5f},
      {".5", 0.5f},        {"5.", 5.0f},         {".", 0.0f},         {"-", 0.0f},
      {"", 0.0f},          {"abc", 0.0f},        {"12abc", 12.0f},    {"1e3", 1000.0f},
      {"1E-2", 0.01f},     {"1e", 1.0f},         {"1e+", 1.0f},       {"2.5e+1x", 25.0f},
      {"inf", 0.0f},       {"nan", 0.0f},        {"0x10", 0.0f},      {"1e39", inf},
      {"-1e39", -inf},     {"1e-50", 0.0f},      {"0.1", 0.1f},       {"+-1", 0.0f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e-45", std::numeric_limits<float>::denorm_min()},
      {"1e999999999999999999999", inf},
      {"0.0000000000000000000000000000000000000000000000000000001e60", 100000.0f},
      // Exactly halfway between two floats: ties go to the even one.
      {"16777217", 16777216.0f},   {"16777219", 16777220.0f},  {"-16777217.0", -16777216.0f},
      {"0.000000000000001", 1e-15f}, {"123456789012345", 123456788103168.0f},
      {"1.17549435e-38", std::numeric_limits<float>::min()},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(bitsOf(leadingNumber(text)), bitsOf(expected)) << text;
  }
  EXPECT_TRUE(std::signbit(leadingNumber("-0")));
  EXPECT_TRUE(std::signbit(leadingNumber("-1e-60")));
  // Ten to the millionth overflows to infinity, and the next text underflows to 0, however many
  // digits have to be passed over.
  EXPECT_EQ(leadingNumber("1" + std::string(1'000'000, '0')), inf);
  EXPECT_EQ(leadingNumber("0." + std::string(1'000'000, '0') + "1"), 0.0f);
}

TEST(LeadingNumber, WithoutExponentStopsBeforeTheLetter) {
  const std::tuple<const char*, float, std::size_t> cases[] = {
      {"12.5e3", 12.5f, 4}, {" -3x", -3.0f, 3}, {"", 0.0f, 0}, {"e5", 0.0f, 0},
      {"\t+.5 Y", 0.5f, 4}, {"7.", 7.0f, 2},  {"-", 0.0f, 1},
  };
  for (const auto& [text, value, length] : cases) {
    // Starts at a value no row expects, so the reader must store the length even where it reads
    // nothing.
    std::size_t used = 99;
    EXPECT_EQ(leadingNumberWithoutExponent(text, &used), value) << text;
    EXPECT_EQ(used, length) << text;
  }
}

TEST(LeadingNumber, RoundsLikeStrtof) {
  std::mt19937 random(42);
  const std::string digits = "0123456789";
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    if (random() % 4 == 0) text += '-';
    // Both runs of up to 11 digits can be empty, so texts such as - or . can occur too and must
    // read as strtof reads them.
    for (auto n = random() % 12; n > 0; --n) text += digits[random() % 10];
    if (random() % 2) text += '.';
    for (auto n = random() % 12; n > 0; --n) text += digits[random() % 10];
    if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 90) - 45);
    const float expected = std::strtof(text.c_str(), nullptr);
    ASSERT_EQ(bitsOf(leadingNumber(text)), bitsOf(expected)) << text;
    // As in a line, where more text follows the number.
    ASSERT_EQ(bitsOf(leadingNumber(text + " Y12.5 E0.04512")), bitsOf(expected)) << text;
    std::size_t length = 0;
    const std::string_view withoutExponent = std::string_view(text).substr(0, text.find('e'));
    ASSERT_EQ(bitsOf(leadingNumberWithoutExponent(text + " Y1", &length)),
              bitsOf(std::strtof(std::string(withoutExponent).c_str(), nullptr)))
        << text;
  }
}

}  // namespace
}  // namespace pathwrangle
