/*
 * Parses one placement or box text and stores it in the options only once it has passed, so a
 * refused text leaves the earlier setting as it was.
 */
#include "cli/place_options.h"

#include "texts/messages.h"

namespace pathwrangle {

std::string readPlaceOption(int which, const char* text, Options* options) {
  static constexpr const char* kNames[] = {"--align", "--center", "--within"};
  std::string why;
  if (which == 2) {
    std::optional<WithinBox> box = readWithin(text, &why);
    if (!box) return messages::invalidPlace(kNames[which], text, why);
    options->within = *box;
    return "";
  }
  const auto anchor = which == 0 ? PlaceRequest::Anchor::kLowerLeft : PlaceRequest::Anchor::kCentre;
  std::optional<PlaceRequest> request = readPlace(text, anchor, &why);
  if (!request) return messages::invalidPlace(kNames[which], text, why);
  // The stored anchor tells which option came first: a repeat of the same one replaces it, the
  // other is refused.
  if (options->place && options->place->anchor != anchor) {
    return std::string(messages::kAlignAndCenter);
  }
  options->place = *request;
  return "";
}

}  // namespace pathwrangle
