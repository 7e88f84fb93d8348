// A file system mounted over a folder of the drive after the snapshot hides the folder's own
// files: what lies below it cannot be told, so none of it is reported deleted or modified,
// and the mounted file system's files, which the walk never enters, are not new.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/scratch_mount.h"

namespace driftmark {
namespace {

using testing::DriveScene;
using testing::Join;
using testing::Lines;
using testing::Section;

struct MountCase {
  const char* label;
  bool real;  // a memory file system mounted for real, else a mount root told by the test platform
};

void PrintTo(const MountCase& value, std::ostream* out) { *out << value.label; }

class MountedSinceTest : public ::testing::TestWithParam<MountCase> {};

// Drive C: holds data\ (a.txt, sub\b.txt) and kept\c.txt. After the snapshot kept\ changes
// (c.txt grows, new.txt is added) and another file system covers data\.
TEST_P(MountedSinceTest, PathsBelowItAreNeitherDeletedNorModified) {
  DriveScene scene;
  scene.Put("data/a.txt", "a");
  scene.Put("data/sub/b.txt", "b");
  scene.Put("kept/c.txt", "c");
  std::string snapshot = scene.TakeSnapshotOfC();
  DirectoryRecord storedC = *scene.platform.LookupFile("C:\\kept\\c.txt");
  scene.Put("kept/c.txt", "grown");
  scene.Put("kept/new.txt", "n");
  std::optional<testing::ScratchMount> mounted;
  if (GetParam().real) {
    mounted.emplace(testing::ScratchMount::SmallDisk(scene.drive.Path() + "/data", 1 << 20));
    if (!mounted->Mounted()) GTEST_SKIP() << mounted->Error();
    scene.drive.WriteFile("data/on-the-other-disk.txt", "o");
  } else {
    scene.platform.mountRoots.insert("C:\\data\\");
    std::filesystem::remove_all(scene.drive.Path() + "/data/sub");
    scene.Put("data/a.txt", "grown");
  }

  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)),
            Join({scene.Header(snapshot), Section("New Files", scene.NewEntry("C:\\kept\\new.txt")),
                  Section("Modified Files", scene.ModifiedEntry("C:\\kept\\c.txt", storedC)),
                  Section("Deleted Files/Directories")}));
}

INSTANTIATE_TEST_SUITE_P(Mounts, MountedSinceTest,
                         ::testing::Values(MountCase{"told by the test platform", false},
                                           MountCase{"a memory file system mounted", true}),
                         testing::LabelName());

}  // namespace
}  // namespace driftmark
