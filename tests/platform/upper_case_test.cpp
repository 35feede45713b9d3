/*
 * Checks that upper-casing handles ASCII and accented text, lets one letter grow to SS, and
 * ignores the process's default locale.
 */
#include "platform/upper_case.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>

namespace pathwrangle {
namespace {

TEST(UpperCase, UsesTheRootLocaleWhateverTheDefault) {
  std::string scratch;
  EXPECT_EQ(upperCase("g1 x10 ; abc", &scratch), "G1 X10 ; ABC");
  EXPECT_EQ(upperCase("stra\xC3\x9F"
                      "e",
                      &scratch),
            "STRASSE");
  EXPECT_EQ(upperCase("\xC3\xA9t\xC3\xA9", &scratch), "\xC3\x89T\xC3\x89");
  UErrorCode status = U_ZERO_ERROR;
  const std::string previous = uloc_getDefault();
  uloc_setDefault("tr_TR", &status);
  EXPECT_EQ(upperCase("i \xC3\xA9", &scratch), "I \xC3\x89");
  uloc_setDefault(previous.c_str(), &status);
}

}  // namespace
}  // namespace pathwrangle
