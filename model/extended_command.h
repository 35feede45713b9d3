#pragma once

#include <string_view>

#include "model/motion.h"

namespace pathwrangle {

/// Klipper's SET_VELOCITY_LIMIT, as a line of words: the values it names under the letters
/// kVelocity (VELOCITY), kAccel (ACCEL), kAccelToDecel (ACCEL_TO_DECEL), kCruiseRatio
/// (MINIMUM_CRUISE_RATIO) and kCornerVelocity (SQUARE_CORNER_VELOCITY). None of these letters
/// is one a move reads.
namespace velocity_limit {
inline constexpr char kVelocity = 'V';
inline constexpr char kAccel = 'A';
inline constexpr char kAccelToDecel = 'D';
inline constexpr char kCruiseRatio = 'C';
inline constexpr char kCornerVelocity = 'Q';
}  // namespace velocity_limit

/// Reads `piece`, a line of code, as Klipper reads an extended command: true, with its values
/// in `*values`, when it is SET_VELOCITY_LIMIT (in any case) with every value it names in the
/// range Klipper takes; false for any other line, and for one Klipper would refuse.
bool readVelocityLimit(std::string_view piece, WordValues* values);

}  // namespace pathwrangle
