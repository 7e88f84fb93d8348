#include "platform/name_order.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

struct OrderCase {
  const char* label;
  const char* first;   // comes before
  const char* second;  // this one
};

// Each pair in the walk's order: the folder, its files by name, then its subfolders' entries,
// the last subfolder by name first.
const OrderCase kCases[] = {
    {"a folder before its files", "C:\\a\\", "C:\\a\\f"},
    {"files by name, case aside", "C:\\a\\b.txt", "C:\\a\\C.txt"},
    {"case twins by their bytes", "C:\\a\\B.txt", "C:\\a\\b.txt"},
    {"a folder's files before its subfolders", "C:\\z.txt", "C:\\a\\"},
    {"a file before a subfolder of its own name", "C:\\a\\x", "C:\\a\\x\\"},
    {"a subfolder's entries before those of earlier names", "C:\\b\\", "C:\\a\\"},
    {"deep below a later name before an earlier one", "C:\\b\\c\\d\\e.txt", "C:\\a\\"},
    {"a name before its longer form, from the end", "C:\\ab\\", "C:\\a\\"},
    {"a folder before everything below it", "C:\\a\\", "C:\\a\\b\\c\\"},
    {"subfolders by name, case aside", "C:\\X\\", "C:\\b\\"},
    {"case twin folders by their bytes", "C:\\b\\", "C:\\B\\"},
    {"the root before all", "C:\\", "C:\\zzz"},
};

class WalkOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WalkOrderTest, OrdersOnePairOneWayOnly) {
  EXPECT_TRUE(WalkOrderLess(GetParam().first, GetParam().second));
  EXPECT_FALSE(WalkOrderLess(GetParam().second, GetParam().first));
  EXPECT_FALSE(WalkOrderLess(GetParam().first, GetParam().first));
}

INSTANTIATE_TEST_SUITE_P(Pairs, WalkOrderTest, ::testing::ValuesIn(kCases), testing::LabelName());

}  // namespace
}  // namespace driftmark
