#pragma once

#include <cmath>

#include "model/modal_state.h"
#include "rewrite/plane_map.h"

namespace pathwrangle {

/// The factor each kind of word is multiplied by (see ScaleBy).
struct ScaleFactors {
  float x = 1.0f;
  float y = 1.0f;
  float z = 1.0f;
  float radius = 1.0f;     ///< arc radii: the magnitude, since R's sign picks the arc
  float extrusion = 1.0f;  ///< E words
  /// The turn and mirror of the XY plane that follow the scale.
  PlaneMap plane = PlaneMap();
  /// --whole: the printer's routines that a slicer marks move with the print, as every other
  /// line does (see LineRole::routine).
  bool whole = false;

  /// The drawing scaled alike on all three axes, E unchanged.
  static ScaleFactors uniform(float factor) {
    return ScaleFactors{factor, factor, factor, std::fabs(factor), 1.0f, PlaneMap()};
  }

  /// The drawing scaled in the XY plane only: Z, K and the retract planes of G17 cycles keep
  /// their values, and E is scaled by the magnitude, since the path is that much longer at the
  /// same layer height and width.
  static ScaleFactors planar(float factor) {
    return ScaleFactors{factor, factor, 1.0f, std::fabs(factor), std::fabs(factor), PlaneMap()};
  }

  float of(ScaleBy scale) const {
    switch (scale) {
      case ScaleBy::kX:
        return x;
      case ScaleBy::kY:
        return y;
      case ScaleBy::kZ:
        return z;
      case ScaleBy::kRadius:
        return radius;
      case ScaleBy::kExtrusion:
        return extrusion;
      case ScaleBy::kMagnitudeX:
        return std::fabs(x);
      case ScaleBy::kMagnitudeY:
        return std::fabs(y);
      case ScaleBy::kMagnitudeZ:
        return std::fabs(z);
      case ScaleBy::kNone:
        break;
    }
    return 1.0f;
  }

  /// True when some factor is not exactly 1 (a NaN factor counts as not 1).
  bool scales() const {
    return !(x == 1.0f && y == 1.0f && z == 1.0f && radius == 1.0f && extrusion == 1.0f);
  }
};

}  // namespace pathwrangle
