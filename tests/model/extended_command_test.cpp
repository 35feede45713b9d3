// Klipper's SET_VELOCITY_LIMIT read as Klipper reads it: the values it takes, and the lines it
// refuses or that are no such command.
#include "model/extended_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pathwrangle {
namespace {

// The same `values` goes through every call, so the order matters: the full line fills it first,
// and the bare command after it must leave nothing behind.
TEST(VelocityLimit, ReadsTheValuesKlipperTakesAndNothingElse) {
  using namespace velocity_limit;
  WordValues values;
  // Leading spaces and mixed case are accepted, the unknown FAST is passed over, and the
  // VELOCITY=9 after the semicolon must not replace 300.
  ASSERT_TRUE(
      readVelocityLimit("  set_velocity_limit Velocity=300 ACCEL=5000 accel_to_decel=2500 "
                        "MINIMUM_CRUISE_RATIO=0 SQUARE_CORNER_VELOCITY=0 FAST=1 ; VELOCITY=9",
                        &values));
  EXPECT_EQ(values.get(kVelocity), 300.0f);
  EXPECT_EQ(values.get(kAccel), 5000.0f);
  EXPECT_EQ(values.get(kAccelToDecel), 2500.0f);
  // Zero is a legal value here, so `has` is checked too, to show that the letter was really set.
  EXPECT_TRUE(values.has(kCruiseRatio) && values.get(kCruiseRatio) == 0.0f);
  EXPECT_TRUE(values.has(kCornerVelocity) && values.get(kCornerVelocity) == 0.0f);
  // With no parameters the command is still accepted, and the five values read above must be gone.
  ASSERT_TRUE(readVelocityLimit("SET_VELOCITY_LIMIT", &values));
  EXPECT_EQ(values.letters(), 0u);
  // The limits differ by parameter: 0 is refused for VELOCITY but taken above for
  // SQUARE_CORNER_VELOCITY, and MINIMUM_CRUISE_RATIO takes 0 but not 1.
  const std::vector<std::string> refused = {
      "SET_VELOCITY_LIMIT VELOCITY=0",       "SET_VELOCITY_LIMIT ACCEL=-5",
      "SET_VELOCITY_LIMIT ACCEL=fast",       "SET_VELOCITY_LIMIT MINIMUM_CRUISE_RATIO=1",
      "SET_VELOCITY_LIMIT VELOCITY",         "SET_VELOCITY_LIMITS VELOCITY=5",
      "G1 X10 ; SET_VELOCITY_LIMIT ACCEL=5", "; SET_VELOCITY_LIMIT ACCEL=5",
  };
  for (const std::string& line : refused) {
    // Only the result is checked; what a refused line leaves in `values` is not pinned down.
    EXPECT_FALSE(readVelocityLimit(line, &values)) << line;
  }
}

}  // namespace
}  // namespace pathwrangle
