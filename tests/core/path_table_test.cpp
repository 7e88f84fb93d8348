#include "scan/path_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace driftmark {
namespace {

// A path may carry bytes of its own (a file's details line): it is still found, ordered and
// removed by the path alone, and its first entry wins.
TEST(PathTableTest, APathCarriesItsBytesAndIsKnownByThePathAlone) {
  PathTable table;
  EXPECT_TRUE(table.Insert("C:\\a.txt", "FS: 1 [-----A---]"));
  EXPECT_TRUE(table.Insert("C:\\sub\\"));
  EXPECT_FALSE(table.Insert("C:\\a.txt", "FS: 2 [-----A---]")) << "the first entry of a path wins";
  EXPECT_TRUE(table.Insert("C:\\A.txt", "FS: 3 [-----A---]")) << "paths match by their exact bytes";

  EXPECT_EQ(table.Find("C:\\a.txt"), std::optional<std::string_view>("FS: 1 [-----A---]"));
  EXPECT_EQ(table.Find("C:\\sub\\"), std::optional<std::string_view>(""));
  EXPECT_EQ(table.Find("C:\\a.tx"), std::nullopt);
  EXPECT_EQ(table.Find("C:\\a.txt\nFS: 1 [-----A---]"), std::nullopt) << "the carried bytes are no part of the path";

  std::vector<std::string> paths;
  for (PathTable::Handle handle : table.Handles()) paths.emplace_back(table.View(handle));
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\A.txt", "C:\\a.txt", "C:\\sub\\"}));

  EXPECT_TRUE(table.Erase("C:\\a.txt"));
  EXPECT_EQ(table.Find("C:\\a.txt"), std::nullopt);
  EXPECT_EQ(table.Size(), 2u);
  for (PathTable::Handle handle : table.Handles()) {
    if (table.View(handle) == "C:\\A.txt") {
      EXPECT_EQ(table.Carried(handle), "FS: 3 [-----A---]");
    }
  }
}

}  // namespace
}  // namespace driftmark
