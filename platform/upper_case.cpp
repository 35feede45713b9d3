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

// Upper-cases `text`, short enough for ICU's 32-bit lengths, onto the end of `*out`.
bool appendUpperCase(UCaseMap* map, std::string_view text, std::string* out) {
  const std::size_t start = out->size();
  // Most text keeps its length; when upper-casing lengthens it ('\u00DF' becomes "SS"), ICU
  // tells the length it needs and the second attempt has room for it.
  std::size_t room = text.size() + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out->resize(start + room);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToUpper(map, out->data() + start,
                                                static_cast<int32_t>(room), text.data(),
                                                static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      room = static_cast<std::size_t>(length);
      continue;
    }
    if (U_FAILURE(status)) break;
    out->resize(start + static_cast<std::size_t>(length));
    return true;
  }
  out->resize(start);
  return false;
}

}  // namespace

std::string_view upperCase(std::string_view text, std::string* out) {
  UCaseMap* map = rootCaseMap();
  if (isAscii(text) || map == nullptr) {
    asciiUpperCase(text, out);
    return *out;
  }
  const std::string_view whole = text;
  out->clear();
  // Upper-casing maps each character on its own, so a very long text can go through ICU in
  // slices that end on character boundaries (ICU counts lengths in 32-bit integers).
  constexpr std::size_t kSlice = std::size_t{1} << 28;
  while (!text.empty()) {
    std::size_t length = std::min(text.size(), kSlice);
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
      --length;
    }
    if (!appendUpperCase(map, text.substr(0, length), out)) {
      asciiUpperCase(whole, out);
      return *out;
    }
    text.remove_prefix(length);
  }
  return *out;
}

}  // namespace pathwrangle
