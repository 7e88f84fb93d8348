/*
 * Looks up program paths on a drive C that is a small temporary folder tree, and checks whether
 * each is found, missing or unknown. The fixture builds the tree and keeps one resolver for the
 * whole test, so tests with several look-ups also show that what it holds from one path does not
 * spoil the next. A folder that cannot be entered, or a drive that is not mapped, must give
 * unknown and not missing.
 */
#include "scan/path_resolver.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/case_names.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::TempFolder;
using testing::TestPlatform;

class PathResolverTest : public ::testing::Test {
 protected:
  PathResolverTest() {
    drive.WriteFile("a.txt", "hello");
    drive.WriteFile("sub/b.txt", "four");
    drive.WriteFile("sub/inner/c.txt", "");
    drive.WriteFile("other/d.txt", "dd");
    drive.MakeFolder("empty");
    // The link leads to sub, so the host would find b.txt through it; the cases below expect the
    // resolver not to.
    std::filesystem::create_directory_symlink(drive.Path() + "/sub", drive.Path() + "/linked");
    platform.AddDrive('C', drive.Path());
  }

  LookupStatus Look(const std::string& path) {
    DirectoryRecord record;
    return resolver.Lookup(path, record);
  }

  TempFolder drive;
  TestPlatform platform;
  // Made before the constructor's body adds drive C, so the look-ups rely on the resolver seeing
  // drives added later. Declared last, it is also destroyed before the platform and the folder.
  PathResolver resolver{platform};
};

struct LookupCase {
  const char* label;
  const char* path;
  LookupStatus expected;
};

class PathResolverCases : public PathResolverTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(PathResolverCases, AnswersWhetherThePathNamesAnEntry) { EXPECT_EQ(Look(GetParam().path), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Paths, PathResolverCases,
    ::testing::Values(LookupCase{"file in the root", "C:\\a.txt", LookupStatus::kFound},
                      LookupCase{"file in a folder", "C:\\sub\\b.txt", LookupStatus::kFound},
                      LookupCase{"file two folders down", "C:\\sub\\inner\\c.txt", LookupStatus::kFound},
                      LookupCase{"folder", "C:\\sub\\", LookupStatus::kFound},
                      LookupCase{"drive root", "C:\\", LookupStatus::kFound},
                      LookupCase{"link itself", "C:\\linked", LookupStatus::kFound},
                      LookupCase{"no such file", "C:\\nothing.txt", LookupStatus::kMissing},
                      LookupCase{"no such folder", "C:\\gone\\b.txt", LookupStatus::kMissing},
                      LookupCase{"folder in other case", "C:\\Sub\\b.txt", LookupStatus::kMissing},
                      LookupCase{"file as a folder", "C:\\a.txt\\x", LookupStatus::kMissing},
                      LookupCase{"through a link", "C:\\linked\\b.txt", LookupStatus::kMissing},
                      LookupCase{"dot dot folder", "C:\\sub\\..\\a.txt", LookupStatus::kMissing},
                      LookupCase{"dot dot leaf", "C:\\sub\\inner\\..", LookupStatus::kMissing},
                      LookupCase{"slash in a folder", "C:\\sub/inner\\c.txt", LookupStatus::kMissing},
                      LookupCase{"slash in the leaf", "C:\\sub\\inner/c.txt", LookupStatus::kMissing},
                      LookupCase{"no drive path", "not a path", LookupStatus::kMissing},
                      LookupCase{"drive not mapped", "Q:\\a.txt", LookupStatus::kUnknown}),
    testing::LabelName());

TEST_F(PathResolverTest, GivesTheRecordOfTheEntryWithoutFollowingLinks) {
  DirectoryRecord record;
  ASSERT_EQ(resolver.Lookup("C:\\sub\\b.txt", record), LookupStatus::kFound);
  EXPECT_EQ(record.name, "b.txt");
  EXPECT_EQ(record.Size(), 4u);
  // The link's target is a folder, so IsDirectory() would be true had the link been followed.
  ASSERT_EQ(resolver.Lookup("C:\\linked", record), LookupStatus::kFound);
  EXPECT_FALSE(record.IsDirectory());
  ASSERT_EQ(resolver.Lookup("C:\\sub\\inner\\", record), LookupStatus::kFound);
  EXPECT_TRUE(record.IsDirectory());
}

// The answers stay right while the open folders change from one path to the next.
TEST_F(PathResolverTest, FollowsASequenceOfPathsAcrossFolders) {
  // Goes up from sub\inner to sub, asks twice in one missing folder, then jumps between siblings.
  // other\b.txt is missing while sub\b.txt exists, so an answer from a folder left open earlier
  // would show.
  const std::pair<const char*, LookupStatus> sequence[] = {
      {"C:\\sub\\inner\\c.txt", LookupStatus::kFound}, {"C:\\sub\\b.txt", LookupStatus::kFound},
      {"C:\\gone\\x.txt", LookupStatus::kMissing},     {"C:\\gone\\y.txt", LookupStatus::kMissing},
      {"C:\\other\\d.txt", LookupStatus::kFound},      {"C:\\sub\\inner\\c.txt", LookupStatus::kFound},
      {"C:\\a.txt", LookupStatus::kFound},             {"C:\\other\\b.txt", LookupStatus::kMissing},
      {"C:\\sub\\b.txt", LookupStatus::kFound}};
  for (const auto& [path, expected] : sequence) EXPECT_EQ(Look(path), expected) << path;
}

TEST_F(PathResolverTest, AFolderThatCannotBeEnteredLeavesItsFilesUnknown) {
  platform.blockedFolders.insert("C:\\sub\\");
  EXPECT_EQ(Look("C:\\sub\\b.txt"), LookupStatus::kUnknown);
  EXPECT_EQ(Look("C:\\sub\\inner\\c.txt"), LookupStatus::kUnknown);
  // The blocked folder itself is still found, as its entry stands in the root, which can be read.
  EXPECT_EQ(Look("C:\\sub\\"), LookupStatus::kFound);
  EXPECT_EQ(Look("C:\\a.txt"), LookupStatus::kFound);
}

TEST_F(PathResolverTest, ForgetsAMissingFolderOnceALookUpGoesElsewhere) {
  EXPECT_EQ(Look("C:\\later\\e.txt"), LookupStatus::kMissing);
  drive.WriteFile("later/e.txt", "e");
  // This look-up in the root takes the resolver out of the missing folder; only after it must the
  // new file be seen.
  EXPECT_EQ(Look("C:\\a.txt"), LookupStatus::kFound);
  EXPECT_EQ(Look("C:\\later\\e.txt"), LookupStatus::kFound);
}

// Made through folder handles, as no full host path of that length can be used.
void MakeDeepFile(const std::string& top, const std::string& piece, int depth) {
  int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  for (int level = 0; level < depth; ++level) {
    ASSERT_EQ(mkdirat(folder, piece.c_str(), 0777), 0);
    int next = openat(folder, piece.c_str(), O_RDONLY | O_DIRECTORY);
    // Closed before the result is checked, so a failed openat leaves no parent open, and the depth
    // does not add to the open handles.
    close(folder);
    ASSERT_GE(next, 0);
    folder = next;
  }
  int file = openat(folder, "deep.txt", O_WRONLY | O_CREAT, 0666);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, "deep", 4), 4);
  close(file);
  close(folder);
}

TEST_F(PathResolverTest, FindsAFileWhosePathIsLongerThanPathMax) {
  // 25 pieces of 200 letters and a separator make 5025 bytes, with "C:\" and "deep.txt" 5036: over
  // Linux's PATH_MAX of 4096, though each name alone is short enough.
  std::string piece(200, 'p');
  ASSERT_NO_FATAL_FAILURE(MakeDeepFile(drive.Path(), piece, 25));
  std::string path = "C:\\";
  for (int level = 0; level < 25; ++level) path += piece + "\\";
  path += "deep.txt";
  ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));
  DirectoryRecord record;
  ASSERT_EQ(resolver.Lookup(path, record), LookupStatus::kFound);
  EXPECT_EQ(record.Size(), 4u);
  // Cuts off the 8 letters of "deep.txt", so the missing name is asked for in the same deep
  // folder.
  EXPECT_EQ(Look(path.substr(0, path.size() - 8) + "none.txt"), LookupStatus::kMissing);
}

}  // namespace
}  // namespace driftmark
