#include "scan/length_buckets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace driftmark {
namespace {

// A path of exactly `length` bytes: "C:\" and then 'x' up to that length.
std::string PathOfLength(std::size_t length, char filler = 'x') {
  return "C:\\" + std::string(length - 3, filler);
}

struct BucketCase {
  std::size_t length;
  int bucket;
};

void PrintTo(const BucketCase& c, std::ostream* out) { *out << "length " << c.length; }

std::string LengthName(const ::testing::TestParamInfo<BucketCase>& info) {
  return "length" + std::to_string(info.param.length);
}

class BucketOfTest : public ::testing::TestWithParam<BucketCase> {};

TEST_P(BucketOfTest, ChoosesTheBucketByLengthInBytes) {
  EXPECT_EQ(LengthBuckets::BucketOf(PathOfLength(GetParam().length)), GetParam().bucket);
}

INSTANTIATE_TEST_SUITE_P(Lengths, BucketOfTest,
                         ::testing::Values(BucketCase{3, 3}, BucketCase{4, 4}, BucketCase{298, 298},
                                           BucketCase{299, 299}, BucketCase{300, 300}, BucketCase{301, 300},
                                           BucketCase{420, 300}, BucketCase{20000, 300}),
                         LengthName);

TEST(BucketOf, CountsBytesOfTheProgramFormNotCharacters) {
  EXPECT_EQ(LengthBuckets::BucketOf("C:\\\xC3\xA9"), 5);  // "é" is two bytes
}

TEST(LengthBuckets, PathsOf299300And420BytesLandInTheirBucketsAndAreRemovedThere) {
  LengthBuckets buckets;
  std::string of299 = PathOfLength(299);
  std::string of300 = PathOfLength(300);
  std::string of420 = PathOfLength(420, 'y');
  buckets.Add(of299);
  buckets.Add(of300);
  buckets.Add(of420);
  EXPECT_EQ(buckets.Entries(299), std::vector<std::string>{of299});
  EXPECT_EQ(buckets.Entries(300), (std::vector<std::string>{of300, of420}));
  buckets.Remove(of420);
  EXPECT_EQ(buckets.Entries(300), std::vector<std::string>{of300});
  EXPECT_EQ(buckets.Entries(299), std::vector<std::string>{of299});
}

TEST(LengthBuckets, KeepsAPathOnceAndAPathLongerThanAnArenaChunk) {
  LengthBuckets buckets;
  std::string huge = PathOfLength(40000, 'h');
  buckets.Add("C:\\a.txt");
  buckets.Add("C:\\a.txt");
  buckets.Add(huge);
  buckets.Add(huge);
  EXPECT_EQ(buckets.Count(8), 1u);
  EXPECT_EQ(buckets.Entries(300), std::vector<std::string>{huge});
  buckets.Remove(huge);
  EXPECT_EQ(buckets.Count(300), 0u);
}

// A path given again keeps what it carried first, and says so: diff refuses a newer snapshot
// that lists an entry twice by it. What a path carries is given back in name order after
// Gather, where the bucket's table is gone.
TEST(LengthBuckets, AddTellsAPathGivenAgainAndGatherKeepsWhatEachCarries) {
  LengthBuckets buckets;
  EXPECT_TRUE(buckets.Add("C:\\b.txt", "FS: 2"));
  EXPECT_FALSE(buckets.Add("C:\\b.txt", "FS: 3"));
  EXPECT_TRUE(buckets.Add("C:\\c\\", ""));
  EXPECT_TRUE(buckets.Add("C:\\a.txt", "FS: 1"));
  buckets.Gather();
  std::vector<std::string> visited;
  buckets.ForEachCarrying(1, [&](std::string_view path, std::string_view carried) {
    visited.push_back(std::string(path) + "|" + std::string(carried));
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"C:\\a.txt|FS: 1", "C:\\b.txt|FS: 2", "C:\\c\\|"}));
}

// On a case-sensitive file system C:\Windows\ and C:\windows\ are two folders: striking one
// for the other would hide a new one.
TEST(LengthBuckets, RemoveMatchesExactBytesOnly) {
  LengthBuckets buckets;
  buckets.Add("C:\\Windows\\");
  buckets.Remove("c:\\windows\\");
  buckets.Remove("C:\\WINDOWS\\");
  EXPECT_EQ(buckets.Entries(11), std::vector<std::string>{"C:\\Windows\\"});
  buckets.Remove("C:\\Windows\\");
  EXPECT_EQ(buckets.Count(11), 0u);
}

TEST(LengthBuckets, KeepsPathsThatDifferOnlyInCaseInByteOrder) {
  LengthBuckets buckets;
  buckets.Add("C:\\windows\\");
  buckets.Add("C:\\Windows\\");
  EXPECT_EQ(buckets.Entries(11), (std::vector<std::string>{"C:\\Windows\\", "C:\\windows\\"}));
}

TEST(LengthBuckets, GatherListsAllRemainingPathsInOneCaseInsensitiveOrder) {
  LengthBuckets buckets;
  std::string longName = "C:\\m" + std::string(400, 'x');
  for (const char* path : {"C:\\Zeta.txt", "C:\\B\\d.txt", "C:\\", "C:\\b.txt", "C:\\a\\c.txt", "C:\\A\\", "C:\\M\\",
                           "C:\\gone.txt"})
    buckets.Add(path);
  buckets.Add(longName);
  buckets.Remove("C:\\gone.txt");
  buckets.Gather();
  EXPECT_EQ(buckets.Entries(1), (std::vector<std::string>{"C:\\", "C:\\A\\", "C:\\a\\c.txt", "C:\\b.txt", "C:\\B\\d.txt",
                                                          "C:\\M\\", longName, "C:\\Zeta.txt"}));
  EXPECT_EQ(buckets.Count(1), 8u);
  for (int bucket = 2; bucket <= LengthBuckets::kBucketCount; ++bucket) EXPECT_EQ(buckets.Count(bucket), 0u) << bucket;
}

TEST(LengthBuckets, GatherOfNothingLeavesBucketOneEmpty) {
  LengthBuckets buckets;
  buckets.Add("C:\\a");
  buckets.Remove("C:\\a");
  buckets.Gather();
  EXPECT_TRUE(buckets.Entries(1).empty());
}

// Many adds and removes in one bucket: the table grows, reuses removed slots and still finds
// exactly the paths present.
TEST(LengthBuckets, StaysExactThroughManyAddsAndRemoves) {
  LengthBuckets buckets;
  std::set<std::string> present;
  auto pathOf = [](int i) {
    std::string number = std::to_string(100000 + i);
    return "C:\\f" + number + ".txt";  // all 14 bytes
  };
  for (int i = 0; i < 20000; ++i) {
    buckets.Add(pathOf(i));
    present.insert(pathOf(i));
  }
  for (int i = 0; i < 20000; i += 3) {
    buckets.Remove(pathOf(i));
    present.erase(pathOf(i));
  }
  for (int i = 0; i < 20000; i += 6) {
    buckets.Add(pathOf(i));
    present.insert(pathOf(i));
  }
  buckets.Remove("C:\\f999999.txt");  // never added
  // Numbers of one length sort by their digits, as the set sorts them.
  EXPECT_EQ(buckets.Entries(14), std::vector<std::string>(present.begin(), present.end()));
  EXPECT_EQ(buckets.Count(14), present.size());
}

}  // namespace
}  // namespace driftmark
