#include "platform/collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <clocale>
#include <memory>
#include <vector>

namespace driftmark {
namespace {

// ICU's locale name for the user's collation locale: "de_DE.UTF-8" becomes "de_DE"; the C
// and POSIX locales, whose ICU form orders by code point, get the root order instead.
std::string CollationLocale() {
  const char* current = std::setlocale(LC_COLLATE, nullptr);
  std::string name = current ? current : "";
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "";
  return name;
}

struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

UCollator* Collator() {
  thread_local std::unique_ptr<UCollator, CollatorCloser> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* opened = ucol_open(CollationLocale().c_str(), &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      opened = ucol_open("", &status);
    }
    ucol_setStrength(opened, UCOL_SECONDARY);  // letter case is a tertiary difference
    return std::unique_ptr<UCollator, CollatorCloser>(opened);
  }();
  return collator.get();
}

}  // namespace

std::string SortKey(std::string_view name) {
  thread_local std::vector<UChar> text(256);
  thread_local std::string key(512, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, name.data(),
                       static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR || length > static_cast<int32_t>(text.size())) {
    text.resize(static_cast<std::size_t>(length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, name.data(),
                         static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &status);
  }
  auto* keyBytes = reinterpret_cast<uint8_t*>(key.data());
  int32_t keyLength = ucol_getSortKey(Collator(), text.data(), length, keyBytes, static_cast<int32_t>(key.size()));
  if (keyLength > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(keyLength));
    keyBytes = reinterpret_cast<uint8_t*>(key.data());
    keyLength = ucol_getSortKey(Collator(), text.data(), length, keyBytes, keyLength);
  }
  // The key ends with a zero byte that adds nothing to the order.
  return std::string(key.data(), keyLength > 0 ? static_cast<std::size_t>(keyLength - 1) : 0);
}

// Comparing two names directly stops at their first difference, which for a short list is
// cheaper than forming both keys; the collator orders them exactly as their keys would.
bool NameLess(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult order = ucol_strcollUTF8(Collator(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                            static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return SortsBefore(SortKey(a), a, SortKey(b), b);
  return order != UCOL_EQUAL ? order == UCOL_LESS : a < b;
}

}  // namespace driftmark
