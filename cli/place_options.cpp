/*
 * Parses one placing option and stores it in the caller's request or box only once its text is
 * valid and conflicts with nothing, so an error leaves both as they were.
 */
#include "cli/place_options.h"

#include "texts/messages.h"

namespace pathwrangle {

std::string readPlaceOption(int which, const char* text, std::optional<PlaceRequest>* place,
                            std::optional<WithinBox>* within) {
  static constexpr const char* kNames[] = {"--align", "--center", "--within"};
  std::string why;
  if (which == 2) {
    std::optional<WithinBox> box = readWithin(text, &why);
    if (!box) return messages::invalidPlace(kNames[which], text, why);
    *within = *box;
    return "";
  }
  const auto anchor = which == 0 ? PlaceRequest::Anchor::kLowerLeft : PlaceRequest::Anchor::kCentre;
  std::optional<PlaceRequest> request = readPlace(text, anchor, &why);
  if (!request) return messages::invalidPlace(kNames[which], text, why);
  // The anchor shows which option filled `place`, so repeating the same one is no conflict.
  if (*place && (*place)->anchor != anchor) {
    return std::string(messages::kAlignAndCenter);
  }
  *place = *request;
  return "";
}

}  // namespace pathwrangle
