#pragma once

#include <cstdint>
#include <cstring>

namespace pathwrangle {

/// The bit pattern of `value`, so that tests can tell -0 from 0 and compare NaNs exactly.
inline std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace pathwrangle
