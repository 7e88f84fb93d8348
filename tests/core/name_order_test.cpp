#include "platform/name_order.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

struct OrderCase {
  const char* label;
  std::string first;
  std::string second;
};

enum class Sort { kByKeys, kAsFolder };  // NameOrder, FolderNameOrder

// Whether a sorts before b where the two are sorted that way.
bool SortsFirst(Sort sort, std::string_view a, std::string_view b) {
  const std::string_view names[] = {a, b};
  auto nameAt = [&](std::size_t i) { return names[i]; };
  std::size_t first = sort == Sort::kByKeys ? NameOrder(2, nameAt).front() : FolderNameOrder().Of(2, nameAt).front();
  return a != b && first == 0;
}

class NameOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Each pair is in order: the first sorts before the second, whether compared directly, by keys
// or as a folder's names.
TEST_P(NameOrderTest, FirstSortsBeforeSecond) {
  const OrderCase& pair = GetParam();
  EXPECT_TRUE(NameLess(pair.first, pair.second)) << pair.label;
  EXPECT_FALSE(NameLess(pair.second, pair.first)) << pair.label;
  for (Sort sort : {Sort::kByKeys, Sort::kAsFolder}) {
    EXPECT_TRUE(SortsFirst(sort, pair.first, pair.second)) << pair.label;
    EXPECT_FALSE(SortsFirst(sort, pair.second, pair.first)) << pair.label;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, NameOrderTest,
    ::testing::Values(OrderCase{"case is ignored", "apple", "Banana"},
                      OrderCase{"names equal but for case: by their bytes", "Readme", "readme"},
                      OrderCase{"an accent counts after the letters", "cafe", "café"},
                      OrderCase{"the letters count before an accent", "café", "cafg"},
                      OrderCase{"a blank sorts before a letter", "a b", "ab"},
                      OrderCase{"a shorter prefix first", "report", "report 2"},
                      OrderCase{"digits before letters", "2023 notes", "notes"}));

// The snapshot walk sorts by direct comparison and the new-file list by keys: both must give
// one order, also for names that are no valid UTF-8.
TEST(NameOrder, DirectComparisonAgreesWithKeys) {
  const std::vector<std::string> names = {"a",       "A",      "é",         "É",       "e\xCC\x81", "\xFF",
                                          "\xC3",    "\xE6\x97", "\xED\xA0\x80", "ß",     "ss",        "日本",
                                          "\xC0\xAF", "z",     "a.b",       "a-b",     "a b",       ".hidden",
                                          "10",      "9",      "\xEF\xBF\xBD", "\xF0\x9F\x99\x82", "",  "Z\xFF"};
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      EXPECT_EQ(NameLess(a, b), SortsFirst(Sort::kByKeys, a, b)) << "'" << a << "' and '" << b << "'";
    }
  }
}

// Names of printable ASCII alone are compared by a table of the collator's own order: random
// names over every such character, many sharing their start, in both orders, agree with keys.
TEST(NameOrder, PrintableAsciiNamesAgreeWithKeys) {
  std::mt19937 random(14);
  std::uniform_int_distribution<int> character(0x20, 0x7E);
  std::uniform_int_distribution<int> length(0, 6);
  auto randomName = [&](std::string name) {
    for (int i = length(random); i > 0; --i) name += static_cast<char>(character(random));
    return name;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string a = randomName(i % 2 ? "" : "Re");
    std::string b = randomName(i % 3 ? "" : a.substr(0, a.size() / 2));
    EXPECT_EQ(NameLess(a, b), SortsFirst(Sort::kByKeys, a, b)) << "'" << a << "' and '" << b << "'";
    EXPECT_EQ(NameLess(b, a), SortsFirst(Sort::kByKeys, b, a)) << "'" << b << "' and '" << a << "'";
  }
}

}  // namespace
}  // namespace driftmark
