/*
 * Checks how program paths such as C:\a\b are split into drive letter and names, cut into folder
 * and name, and mapped to host paths and back. The splitting and cutting tests work on strings
 * alone; the mapping tests go through a TestPlatform whose drives are temporary folders or, once,
 * the host's root. A path that cannot be split or belongs to no drive gives an empty optional.
 */
#include "platform/program_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark {
namespace {

using testing::TempFolder;
using testing::TestPlatform;

// With valid false the test ends after has_value(), so the fields after it are only fillers.
struct SplitCase {
  const char* path;
  bool valid;
  char letter;
  std::vector<std::string> names;
  bool trailingSeparator;
};

// GoogleTest finds this overload by the argument's type and prints a failing case as its path.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.path; }

class SplitProgramPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitProgramPathTest, TakesAPathApart) {
  const SplitCase& c = GetParam();
  std::optional<ProgramPathParts> parts = SplitProgramPath(c.path);
  ASSERT_EQ(parts.has_value(), c.valid) << c.path;
  if (!parts) return;
  EXPECT_EQ(parts->letter, c.letter) << c.path;
  EXPECT_EQ(parts->names, c.names) << c.path;
  EXPECT_EQ(parts->trailingSeparator, c.trailingSeparator) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Paths, SplitProgramPathTest,
                         ::testing::Values(SplitCase{"C:\\", true, 'C', {}, false},
                                           SplitCase{"C:\\a", true, 'C', {"a"}, false},
                                           SplitCase{"C:\\a\\b\\", true, 'C', {"a", "b"}, true},
                                           SplitCase{"d:\\Snapshots\\x.txt", true, 'D', {"Snapshots", "x.txt"}, false},
                                           SplitCase{"C:\\a\\\\b", true, 'C', {"a", "b"}, false},
                                           SplitCase{"C:", false, 0, {}, false},
                                           SplitCase{"C:a", false, 0, {}, false},
                                           SplitCase{"\\a\\b", false, 0, {}, false},
                                           SplitCase{"/tmp/a", false, 0, {}, false},
                                           SplitCase{"1:\\a", false, 0, {}, false},
                                           SplitCase{"", false, 0, {}, false},
                                           // Pieces that would reach outside the drive.
                                           SplitCase{"D:\\..\\", false, 0, {}, false},
                                           SplitCase{"C:\\a\\..\\..\\etc", false, 0, {}, false},
                                           SplitCase{"C:\\a\\.\\b", false, 0, {}, false},
                                           SplitCase{"C:\\a/../../b", false, 0, {}, false},
                                           SplitCase{"C:\\...\\a..b", true, 'C', {"...", "a..b"}, false}));

struct PieceCase {
  const char* path;
  const char* folder;
  const char* name;
  const char* without;
  const char* with;
};

void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.path; }

class PathPiecesTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PathPiecesTest, FolderNameAndSeparator) {
  const PieceCase& c = GetParam();
  EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
  EXPECT_EQ(NameOf(c.path), c.name) << c.path;
  EXPECT_EQ(WithoutTrailingSeparator(c.path), c.without) << c.path;
  EXPECT_EQ(WithTrailingSeparator(c.path), c.with) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathPiecesTest,
    ::testing::Values(PieceCase{"C:\\a\\b.txt", "C:\\a\\", "b.txt", "C:\\a\\b.txt", "C:\\a\\b.txt\\"},
                      PieceCase{"C:\\a\\b\\", "C:\\a\\", "b", "C:\\a\\b", "C:\\a\\b\\"},
                      PieceCase{"C:\\a", "C:\\", "a", "C:\\a", "C:\\a\\"},
                      PieceCase{"C:\\", "C:\\", "", "C:\\", "C:\\"}));

// Two drives mapped to temporary folders, as every test that needs a drive does.
class HostPathTest : public ::testing::Test {
 protected:
  HostPathTest() {
    platform.AddDrive('C', c.Path());
    platform.AddDrive('D', d.Path());
  }

  TempFolder c;
  TempFolder d;
  TestPlatform platform;
};

TEST_F(HostPathTest, ProgramPathsMapOntoTheDrivesFolders) {
  // A newline or backslash in a host name appears in a program path as the character at U+F000
  // plus its code: 0x0A becomes U+F00A, 0x5C becomes U+F05C. The literal is split before "break"
  // because b is a hex digit and would be read into the escape.
  struct {
    std::string program;
    std::optional<std::string> host;
  } cases[] = {
      {"C:\\", c.Path()},
      {"C:\\a", c.Path() + "/a"},
      {"C:\\a\\b\\", c.Path() + "/a/b/"},
      {"c:\\a\\b.txt", c.Path() + "/a/b.txt"},
      {"D:\\Snapshots\\Snap Of C on 1962003, 143005.txt", d.Path() + "/Snapshots/Snap Of C on 1962003, 143005.txt"},
      {"C:\\line\xEF\x80\x8A" "break", c.Path() + "/line\nbreak"},
      {"C:\\back\xEF\x81\x9C" "slash", c.Path() + "/back\\slash"},
      {"E:\\a", std::nullopt},
      {"C:", std::nullopt},
      {"a\\b", std::nullopt},
  };
  for (const auto& [program, host] : cases) EXPECT_EQ(platform.HostPath(program), host) << program;
}

// A trailing slash is dropped on the way back, though HostPath keeps a trailing separator: /a/b/
// returns as C:\a\b.
TEST_F(HostPathTest, HostPathsMapBackOntoTheDriveThatHoldsThem) {
  struct {
    std::string host;
    std::optional<std::string> program;
  } cases[] = {
      {c.Path(), "C:\\"},
      {c.Path() + "/", "C:\\"},
      {c.Path() + "/a/b.txt", "C:\\a\\b.txt"},
      {c.Path() + "/a/b/", "C:\\a\\b"},
      {d.Path() + "/x", "D:\\x"},
      {c.Path() + "/line\nbreak", "C:\\line\xEF\x80\x8A" "break"},
      {c.Path() + "x/a", std::nullopt},  // a sibling whose name starts like the drive's folder
      {"/nowhere/at/all", std::nullopt},
      {"relative/path", std::nullopt},
  };
  for (const auto& [host, program] : cases) EXPECT_EQ(platform.ProgramPath(host), program) << host;
}

// Both drives' folders hold inner/f, and C is added first, so taking the first match would give
// C:\mnt\inner\f; the deeper folder must win.
TEST(HostPath, ADriveInsideAnotherDrivesFolderWinsForItsOwnPaths) {
  TempFolder outer;
  std::string inner = outer.MakeFolder("mnt/inner");
  TestPlatform platform;
  platform.AddDrive('C', outer.Path());
  platform.AddDrive('E', inner);
  EXPECT_EQ(platform.ProgramPath(inner + "/f"), "E:\\f");
  EXPECT_EQ(platform.ProgramPath(outer.Path() + "/mnt/f"), "C:\\mnt\\f");
}

// The drive's folder already ends in a slash here, unlike the temporary folders: joining it to
// "/usr" unchanged would give "//usr", and looking for a further slash after it would miss
// "/usr/bin".
TEST(HostPath, TheRootFileSystemAsADriveMapsWithoutADoubledSlash) {
  TestPlatform platform;
  platform.AddDrive('C', "/");
  EXPECT_EQ(platform.HostPath("C:\\"), "/");
  EXPECT_EQ(platform.HostPath("C:\\usr\\bin\\"), "/usr/bin/");
  EXPECT_EQ(platform.HostPath("C:\\etc\\hostname"), "/etc/hostname");
  EXPECT_EQ(platform.ProgramPath("/"), "C:\\");
  EXPECT_EQ(platform.ProgramPath("/usr/bin"), "C:\\usr\\bin");
}

}  // namespace
}  // namespace driftmark
