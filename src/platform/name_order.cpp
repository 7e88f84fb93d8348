#include "platform/name_order.h"

#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <memory>
#include <optional>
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

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;

UCollationResult CompareOne(UCollator* collator, UChar a, UChar b) {
  return ucol_strcoll(collator, &a, 1, &b, 1);
}

bool Printable(UChar32 c) { return c >= kFirstPrintable && c <= kLastPrintable; }

// Whether an item of the set (a character or a string) is made of printable ASCII alone.
bool HoldsPrintableItem(const USet* set) {
  std::vector<UChar> text(256);
  for (int32_t item = 0; item < uset_getItemCount(set); ++item) {
    UErrorCode status = U_ZERO_ERROR;
    UChar32 start = 0, end = 0;
    int32_t length = uset_getItem(set, item, &start, &end, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return true;  // too long to read: taken as one
    if (length == 0 && start <= kLastPrintable && end >= kFirstPrintable) return true;
    if (length > 0 && std::all_of(text.begin(), text.begin() + length, [](UChar c) { return Printable(c); }))
      return true;
  }
  return false;
}

// Whether each printable ASCII character is one collation element, as the root order makes
// it: the locale tailors none of them (no contraction such as Czech "ch", no expansion), nor
// orders digits by their numbers, counts case or ignores punctuation.
bool OneElementEach(UCollator* collator) {
  UErrorCode status = U_ZERO_ERROR;
  if (ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF ||
      ucol_getAttribute(collator, UCOL_CASE_LEVEL, &status) != UCOL_OFF ||
      ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) != UCOL_NON_IGNORABLE || U_FAILURE(status))
    return false;
  std::unique_ptr<USet, decltype(&uset_close)> tailored(ucol_getTailoredSet(collator, &status), uset_close);
  return U_SUCCESS(status) && !HoldsPrintableItem(tailored.get());
}

// The rank of each printable ASCII character in the collator's order, for names made of
// nothing else: their order is then the order of their ranks, character by character, a
// shorter name first where one is the start of the other. Null where that would not be
// exactly the collator's order.
std::optional<std::array<unsigned char, 128>> PrintableAsciiRanks(UCollator* collator) {
  if (!OneElementEach(collator)) return std::nullopt;
  std::vector<UChar> characters;
  for (UChar c = kFirstPrintable; c <= kLastPrintable; ++c) {
    UChar none = 0;
    if (ucol_strcoll(collator, &c, 1, &none, 0) == UCOL_EQUAL) return std::nullopt;  // ignorable
    characters.push_back(c);
  }
  std::stable_sort(characters.begin(), characters.end(),
                   [&](UChar a, UChar b) { return CompareOne(collator, a, b) == UCOL_LESS; });
  std::array<unsigned char, 128> ranks{};
  unsigned char rank = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (i > 0 && CompareOne(collator, characters[i - 1], characters[i]) != UCOL_EQUAL) ++rank;
    ranks[characters[i]] = rank;
  }
  // Characters equal at this strength must be equal at every level it compares, and the
  // order must be a total one: checked pair by pair.
  for (UChar a : characters)
    for (UChar b : characters) {
      UCollationResult expected = ranks[a] < ranks[b] ? UCOL_LESS : ranks[a] > ranks[b] ? UCOL_GREATER : UCOL_EQUAL;
      if (CompareOne(collator, a, b) != expected) return std::nullopt;
    }
  return ranks;
}

const std::optional<std::array<unsigned char, 128>>& AsciiRanks() {
  thread_local std::optional<std::array<unsigned char, 128>> ranks = PrintableAsciiRanks(Collator());
  return ranks;
}

bool AllPrintable(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char byte) { return Printable(static_cast<unsigned char>(byte)); });
}

// The order of two names of printable ASCII by ranks, a shorter name first where one is the
// start of the other, ties broken by the bytes.
bool RankedLess(const std::array<unsigned char, 128>& ranks, std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    unsigned char rankA = ranks[static_cast<unsigned char>(a[i])];
    unsigned char rankB = ranks[static_cast<unsigned char>(b[i])];
    if (rankA != rankB) return rankA < rankB;
  }
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

namespace name_order_parts {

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

SortableName Sortable(std::string_view name) { return {name, AsciiRanks() && AllPrintable(name)}; }

// Comparing two names directly stops at their first difference, which for a short list is
// cheaper than forming both keys; the collator orders them exactly as their keys would.
// Names of printable ASCII alone, most names on most disks, are ordered by a table of the
// collator's own order: any other character may join its neighbours in a contraction or be
// ignored, so a name that holds one goes to the collator.
bool SortableLess(const SortableName& a, const SortableName& b) {
  if (a.ranked && b.ranked) return RankedLess(*AsciiRanks(), a.name, b.name);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult order = ucol_strcollUTF8(Collator(), a.name.data(), static_cast<int32_t>(a.name.size()),
                                            b.name.data(), static_cast<int32_t>(b.name.size()), &status);
  if (U_FAILURE(status)) {  // their keys order them as the collator does
    int byKey = SortKey(a.name).compare(SortKey(b.name));
    order = byKey < 0 ? UCOL_LESS : byKey > 0 ? UCOL_GREATER : UCOL_EQUAL;
  }
  return order != UCOL_EQUAL ? order == UCOL_LESS : a.name < b.name;
}

}  // namespace name_order_parts

bool NameLess(std::string_view a, std::string_view b) {
  using name_order_parts::Sortable;
  return name_order_parts::SortableLess(Sortable(a), Sortable(b));
}

}  // namespace driftmark
