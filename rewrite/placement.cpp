/*
 * Reads the texts that ask for a position or a permitted box, and works out the shift that brings
 * a job to the position asked for. Amounts keep their units when read, because the units of the
 * job come in only with the later call that computes the shift. A reader that fails returns
 * nothing and leaves the reason in `*why`.
 */
#include "rewrite/placement.h"

#include <vector>

#include "texts/messages.h"

namespace pathwrangle {
namespace {

// Empty parts count, so '1,,2' gives three and readPlace turns it down. The parts are views into
// `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Reads one amount with its unit; false, with `*why` set, when it is none.
bool readAmount(std::string_view text, UnitAmount* amount, std::string* why) {
  const std::string_view problem = unitAmountProblem(text);
  if (!problem.empty()) {
    *why = "'" + std::string(text) + "': " + std::string(problem);
    return false;
  }
  *amount = readUnitAmount(text);
  return true;
}

}  // namespace

std::optional<PlaceRequest> readPlace(std::string_view text, PlaceRequest::Anchor anchor,
                                      std::string* why) {
  const std::vector<std::string_view> parts = split(text, ',');
  if (parts.size() != 2) {
    *why = messages::kPlaceNeedsTwoAmounts;
    return std::nullopt;
  }
  PlaceRequest request;
  request.anchor = anchor;
  // Stops at the first bad amount, so `*why` speaks of x when both are wrong.
  if (!readAmount(parts[0], &request.x, why) || !readAmount(parts[1], &request.y, why)) {
    return std::nullopt;
  }
  return request;
}

std::optional<WithinBox> readWithin(std::string_view text, std::string* why) {
  const std::vector<std::string_view> ranges = split(text, ',');
  WithinBox box;
  if (ranges.size() != 2 && ranges.size() != 3) {
    *why = messages::kWithinNeedsRanges;
    return std::nullopt;
  }
  box.hasZ = ranges.size() == 3;
  for (std::size_t axis = 0; axis < ranges.size(); ++axis) {
    const std::vector<std::string_view> limits = split(ranges[axis], ':');
    if (limits.size() != 2) {
      *why = messages::kWithinNeedsRanges;
      return std::nullopt;
    }
    if (!readAmount(limits[0], &box.low[axis], why) ||
        !readAmount(limits[1], &box.high[axis], why)) {
      return std::nullopt;
    }
    // A limit without a unit depends on the job's units, so a range is refused only when it is
    // reversed in millimetres and in inches alike. '1in:10' passes: 25.4 exceeds 10 in a
    // millimetre job, but not the 254 of an inch job. Equal limits pass too.
    if (millimetresOf(box.low[axis], false) > millimetresOf(box.high[axis], false) &&
        millimetresOf(box.low[axis], true) > millimetresOf(box.high[axis], true)) {
      *why = messages::kWithinNeedsRanges;
      return std::nullopt;
    }
  }
  return box;
}

Offsets placingOffsets(const PlaceRequest& request, const std::array<double, 3>& min,
                       const std::array<double, 3>& max, unsigned char axes, bool inches) {
  Offsets placing;
  const UnitAmount* const targets[] = {&request.x, &request.y};
  for (int axis = 0; axis < 2; ++axis) {
    // Bit 0 stands for X and bit 1 for Y; an axis whose bit is clear gets no offset, and its
    // bounds are not read.
    if ((axes >> axis & 1u) == 0) continue;
    const double anchor =
        request.anchor == PlaceRequest::Anchor::kCentre ? (min[axis] + max[axis]) / 2.0 : min[axis];
    // The bounds must be in millimetres, like the target here. With bounds 10 and 30 and a target
    // of 50, the centre at 20 gives 30, while the lower edge gives 40.
    const double amount = millimetresOf(*targets[axis], inches) - anchor;
    // Tagged as millimetres whatever the job's units, and as placing, so that the scale does not
    // multiply the shift.
    placing.emplace_back(axis == 0 ? "X" : "Y", static_cast<float>(amount), AmountUnit::kMillimetre,
                         true);
  }
  return placing;
}

}  // namespace pathwrangle
