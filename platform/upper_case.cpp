#include "platform/upper_case.h"

#include <unicode/ucasemap.h>

#include <climits>
#include <memory>

#include "platform/utf8.h"

namespace pathwrangle {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

UCaseMap* rootCaseMap() {
  static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale is ICU's root: language-neutral mappings only.
    return std::unique_ptr<UCaseMap, CaseMapCloser>(ucasemap_open("", 0, &status));
  }();
  return map.get();
}

void asciiUpperCase(std::string_view text, std::string* out) {
  out->resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    (*out)[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
  }
}

}  // namespace

std::string_view upperCase(std::string_view text, std::string* out) {
  UCaseMap* map = rootCaseMap();
  if (isAscii(text) || map == nullptr || text.size() > INT32_MAX / 3) {
    asciiUpperCase(text, out);
    return *out;
  }
  // Upper-casing can lengthen UTF-8 text (one byte of 'ß' becomes two of 'SS', and no
  // character grows by more than three times); start with room to spare and retry once
  // with the size ICU asks for.
  out->resize(text.size() + text.size() / 2 + 16);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucasemap_utf8ToUpper(map, out->data(), static_cast<int32_t>(out->size()), text.data(),
                             static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out->resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) break;
    out->resize(static_cast<std::size_t>(length));
    return *out;
  }
  asciiUpperCase(text, out);
  return *out;
}

}  // namespace pathwrangle
