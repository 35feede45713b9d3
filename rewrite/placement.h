#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "rewrite/amount_units.h"
#include "rewrite/offsets.h"

namespace pathwrangle {

/// Where --align or --center asks the job's work box to go.
struct PlaceRequest {
  enum class Anchor : unsigned char {
    kLowerLeft,  ///< --align: the box's smallest X and Y
    kCentre,     ///< --center: the middle of the box
  };
  Anchor anchor = Anchor::kLowerLeft;
  UnitAmount x;
  UnitAmount y;
};

/// The box of --within: a low and a high limit on X and Y, and on Z when `hasZ`.
struct WithinBox {
  std::array<UnitAmount, 3> low{};
  std::array<UnitAmount, 3> high{};
  bool hasZ = false;
};

/// Reads the text of --align or --center, 'X,Y' (each an amount with an optional unit, see
/// readUnitAmount); nothing, with `*why` set to the reason, when it is no such text.
std::optional<PlaceRequest> readPlace(std::string_view text, PlaceRequest::Anchor anchor,
                                      std::string* why);

/// Reads the text of --within, 'X0:X1,Y0:Y1' or 'X0:X1,Y0:Y1,Z0:Z1', each low limit below its
/// high one when both are in the same unit; nothing, with `*why` set, when it is no such text.
std::optional<WithinBox> readWithin(std::string_view text, std::string* why);

/// The placing amounts that move a box of `min` to `max` on X and Y (in millimetres, as the
/// report has them) to where `request` asks, a place without a unit being in inches when
/// `inches`: amounts in millimetres, added after the scale. An axis the box does not hold is
/// not moved.
Offsets placingOffsets(const PlaceRequest& request, const std::array<double, 3>& min,
                       const std::array<double, 3>& max, unsigned char axes, bool inches);

}  // namespace pathwrangle
