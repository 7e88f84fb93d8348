// A file system that finds names whatever their case (exFAT, FAT, NTFS) still lists each name
// in the case it was given: a rename that changes only case is the old names deleted and the
// new ones new, whether the drive is walked for new files or its entries are looked up one by
// one. Each file system is mounted for real from an image; a test skips, naming the reason,
// where the machine cannot make or mount it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/scratch_mount.h"

namespace driftmark {
namespace {

using testing::DriveScene;
using testing::Lines;

struct FoldingCase {
  const char* label;
  const char* type;
};

void PrintTo(const FoldingCase& value, std::ostream* out) { *out << value.label; }

// The entries (path lines) of a report's section, in their order.
Lines EntriesOf(const Lines& report, const std::string& title) {
  static const std::vector<std::string> kTitles{"New Files", "Modified Files", "Deleted Files/Directories",
                                                "Folders Not Read Fully", "Folders Not Checked", "Ignore Rules"};
  Lines entries;
  auto line = std::find(report.begin(), report.end(), title);
  if (line == report.end()) return {"(no section " + title + ")"};
  for (++line; line != report.end(); ++line) {
    if (std::find(kTitles.begin(), kTitles.end(), *line) != kTitles.end()) break;
    if (line->starts_with("C:\\")) entries.push_back(*line);
  }
  return entries;
}

class CaseFoldingTest : public ::testing::TestWithParam<FoldingCase> {
 protected:
  void SetUp() override {
    disk_.emplace(testing::ScratchMount::CaseFoldingDisk(GetParam().type, images_.Path() + "/disk.img",
                                                        scene_.drive.Path()));
    if (!disk_->Mounted()) GTEST_SKIP() << disk_->Error();
  }

  testing::TempFolder images_{std::filesystem::current_path().string()};
  DriveScene scene_;
  std::optional<testing::ScratchMount> disk_;
};

// C: holds a.txt and Sub\ with 20 files; then a.txt becomes A.txt and Sub\ becomes sub\.
TEST_P(CaseFoldingTest, ARenameOfCaseAloneIsTheOldNamesDeletedAndTheNewOnesNew) {
  Lines inSub;
  scene_.Put("a.txt", "a");
  for (int i = 1; i <= 20; ++i) {
    std::string name = i < 10 ? "f0" : "f";
    name.append(std::to_string(i)).append(".txt");
    scene_.Put("Sub/" + name, "f");
    inSub.push_back(name);
  }
  std::string snapshot = scene_.TakeSnapshotOfC();
  std::string root = scene_.drive.Path();
  std::filesystem::rename(root + "/a.txt", root + "/A.txt");
  std::filesystem::rename(root + "/Sub", root + "/sub");
  ASSERT_TRUE(std::filesystem::exists(root + "/a.txt")) << "the file system does not fold case: nothing is tested";

  auto entries = [&](const std::string& file, const std::string& folder) {
    std::string folderPath = std::string("C:\\").append(folder).append("\\");
    Lines paths{std::string("C:\\").append(file), folderPath};
    for (const std::string& name : inSub) paths.push_back(folderPath + name);
    return paths;
  };
  Lines walked = scene_.ReportOf(scene_.Find(snapshot));
  EXPECT_EQ(EntriesOf(walked, "New Files"), entries("A.txt", "sub"));
  EXPECT_EQ(EntriesOf(walked, "Modified Files"), Lines{});
  EXPECT_EQ(EntriesOf(walked, "Deleted Files/Directories"), entries("a.txt", "Sub"));

  scene_.platform.now.second += 1;
  Lines lookedUp = scene_.ReportOf(scene_.Find(snapshot, {.wantNew = false}));
  EXPECT_EQ(EntriesOf(lookedUp, "Modified Files"), Lines{});
  EXPECT_EQ(EntriesOf(lookedUp, "Deleted Files/Directories"), entries("a.txt", "Sub"));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CaseFoldingTest,
                         ::testing::Values(FoldingCase{"exFAT", "exfat"}, FoldingCase{"FAT", "vfat"},
                                           FoldingCase{"NTFS", "ntfs"}),
                         testing::LabelName());

}  // namespace
}  // namespace driftmark
