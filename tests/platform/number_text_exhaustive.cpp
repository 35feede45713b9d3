// Checks every one of the 2^32 float bit patterns: the number texts the tool writes must be
// byte for byte those of C's "%.0f" and "%.4f" of the value widened to double, a word's number
// written in one pass must be the text of those writers that the whole-number rule picks, and
// reading the "%.4f" and "%.9g" texts back must round exactly as strtof does. Takes a few
// minutes on many
// cores; run it by hand or with `ctest -L exhaustive` after configuring with
// -DPATHWRANGLE_EXHAUSTIVE_TESTS=ON.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/leading_number.h"
#include "platform/number_text.h"

namespace {

using pathwrangle::kNumberTextCapacity;

std::atomic<std::uint64_t> failures{0};

void report(const char* what, std::uint32_t bits, const std::string& expected,
            const std::string& actual) {
  if (failures.fetch_add(1) < 20) {
    std::fprintf(stderr, "%s of 0x%08x: expected '%s', got '%s'\n", what, bits,
                 expected.c_str(), actual.c_str());
  }
}

bool sameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkRange(std::uint64_t first, std::uint64_t last) {
  char expected[128];
  char actual[kNumberTextCapacity];
  for (std::uint64_t pattern = first; pattern < last; ++pattern) {
    const auto bits = static_cast<std::uint32_t>(pattern);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    const double widened = static_cast<double>(value);

    int length = std::snprintf(expected, sizeof expected, "%.0f", widened);
    char* end = pathwrangle::writeWholeNumber(actual, value);
    if (std::string_view(actual, end - actual) != std::string_view(expected, length)) {
      report("%.0f", bits, expected, std::string(actual, end));
    }
    length = std::snprintf(expected, sizeof expected, "%.4f", widened);
    end = pathwrangle::writeFourDecimals(actual, value);
    if (std::string_view(actual, end - actual) != std::string_view(expected, length)) {
      report("%.4f", bits, expected, std::string(actual, end));
    }
    // A word's number in one pass: as the writers above, with the whole-number rule.
    const bool whole = std::isnan(value) || (value >= -2147483648.0f &&
                                             value < 2147483648.0f && value == std::trunc(value));
    for (const bool shortest : {false, true}) {
      char part[kNumberTextCapacity];
      char* partEnd = whole      ? pathwrangle::writeWholeNumber(part, value)
                      : shortest ? pathwrangle::writeShortestFixed(part, value)
                                 : pathwrangle::writeFourDecimals(part, value);
      end = pathwrangle::writeWordNumber(actual, value, shortest);
      if (std::string_view(actual, end - actual) != std::string_view(part, partEnd - part)) {
        report("word number", bits, std::string(part, partEnd), std::string(actual, end));
      }
    }
    if (value != value || value - value != 0.0f) continue;  // 'nan' and 'inf' are not numbers
    const float read = std::strtof(expected, nullptr);
    if (!sameFloat(pathwrangle::leadingNumber(expected), read)) {
      report("reading", bits, expected, "a different float");
    }
    // As a word's value in a line: followed by more text, read without exponents.
    std::memcpy(expected + length, " Y1.25 E", 9);
    std::size_t used = 0;
    if (!sameFloat(pathwrangle::leadingNumberWithoutExponent(expected, &used), read) ||
        used != static_cast<std::size_t>(length)) {
      report("reading in a line", bits, expected, "a different float or length");
    }
    std::snprintf(expected, sizeof expected, "%.9g", widened);
    if (!sameFloat(pathwrangle::leadingNumber(expected), value)) {
      report("reading", bits, expected, "a different float");
    }
  }
}

}  // namespace

int main() {
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 22;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      for (std::uint64_t start; (start = next.fetch_add(kChunk)) < kAll;) {
        checkRange(start, start + kChunk);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::printf("checked %llu float bit patterns: %llu mismatches\n",
              static_cast<unsigned long long>(kAll), static_cast<unsigned long long>(failures));
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
