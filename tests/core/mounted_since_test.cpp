// A file system mounted over a folder of the drive after the snapshot hides the folder's own
// files: what lies below it cannot be told, so none of it is reported deleted or modified,
// and the mounted file system's files, which the walk never enters, are not new. The report
// names the folder as not checked, so that it does not pass for a whole comparison.
#include <gtest/gtest.h>

#include <filesystem>

#include "report/closing_part.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/scratch_mount.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::Join;
using testing::Lines;
using testing::Section;

enum class MountKind {
  kTold,        // a mount root told by the test platform
  kMemoryDisk,  // a memory file system mounted for real
  kDriveBound,  // the drive itself bound into its own folder
};

struct MountCase {
  const char* label;
  MountKind kind;
};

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
  std::string data = scene.drive.Path() + "/data";
  if (GetParam().kind == MountKind::kMemoryDisk) mounted.emplace(testing::ScratchMount::SmallDisk(data, 1 << 20));
  if (GetParam().kind == MountKind::kDriveBound) mounted.emplace(testing::ScratchMount::Bind(scene.drive.Path(), data));
  if (mounted && !mounted->Mounted()) GTEST_SKIP() << mounted->Error();
  if (GetParam().kind == MountKind::kMemoryDisk) scene.drive.WriteFile("data/on-the-other-disk.txt", "o");
  if (GetParam().kind == MountKind::kTold) {
    scene.platform.mountRoots.insert("C:\\data\\");
    std::filesystem::remove_all(scene.drive.Path() + "/data/sub");
    scene.Put("data/a.txt", "grown");
  }

  FindChangesOutcome outcome = scene.Find(snapshot);
  Lines notChecked = testing::FoldersNotCheckedPart({{"C:\\data\\", kMountedThereText}});
  EXPECT_EQ(scene.ReportOf(outcome),
            Join({scene.Header(snapshot), Section("New Files", scene.NewEntry("C:\\kept\\new.txt")),
                  Section("Modified Files", scene.ModifiedEntry("C:\\kept\\c.txt", storedC)),
                  Section("Deleted Files/Directories"), notChecked}));
  EXPECT_EQ(outcome.FoldersNotChecked(), 1u);
  EXPECT_EQ(scene.host.statuses.back(), "Finished scanning: C:\\ - 1 folder could not be checked");
}

INSTANTIATE_TEST_SUITE_P(Mounts, MountedSinceTest,
                         ::testing::Values(MountCase{"told by the test platform", MountKind::kTold},
                                           MountCase{"a memory file system mounted", MountKind::kMemoryDisk},
                                           MountCase{"the drive bound into itself", MountKind::kDriveBound}),
                         testing::LabelName());

}  // namespace
}  // namespace driftmark
