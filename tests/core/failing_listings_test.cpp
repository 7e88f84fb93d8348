// A folder whose listing fails partway (a damaged directory block, a failing disk, permission
// refused, the folder removed meanwhile) is an error of that folder, never its end: Take
// Snapshot records what the listing gave, goes on with the rest of the drive and names the
// folder; Find Changes reports its files neither as new nor as deleted, and closes the report
// with the folders and the reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "platform/program_path.h"
#include "report/closing_part.h"
#include "report/snapshot_diff.h"
#include "scan/snapshot_walk.h"
#include "scan/status_texts.h"
#include "snapshot/snapshot_record.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/run_tool.h"
#include "support/scratch_mount.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::Join;
using testing::Lines;
using testing::Section;
using testing::UnreadFoldersPart;

// The "File: " lines of a folder in a snapshot, in their order.
Lines FileLinesOf(const Lines& snapshot, const std::string& folderPath) {
  Lines files;
  for (const std::string& line : snapshot)
    if (line.starts_with("File: " + folderPath) && line.find('\\', 6 + folderPath.size()) == std::string::npos)
      files.push_back(line);
  return files;
}

struct ListingCase {
  const char* label;
  int error;
  std::size_t namesBefore;  // names the listing gives before it fails, "." and ".." among them
};

class FailingListingSnapshotTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(FailingListingSnapshotTest, TheWalkGoesOnAndNamesTheFolder) {
  DriveScene scene;
  for (int i = 0; i < 12; ++i) scene.Put("big/f" + std::to_string(10 + i) + ".txt", "x");
  scene.Put("other/x.txt", "x");
  const ListingCase& listing = GetParam();
  scene.platform.failingListings["C:\\big\\"] = {listing.namesBefore, listing.error};
  testing::RecordingHost host;
  SnapshotOutcome outcome = TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\");

  // What the listing gave before it failed is recorded, and nothing more.
  Lines given;
  std::vector<std::string> order = testing::ListingOrder(scene.drive.Path() + "/big", true);
  for (std::size_t i = 0; i < std::min(listing.namesBefore, order.size()); ++i)
    if (order[i] != "." && order[i] != "..") given.push_back("File: C:\\big\\" + order[i]);
  std::sort(given.begin(), given.end());
  Lines snapshot = scene.LinesOf(outcome.path);
  EXPECT_EQ(FileLinesOf(snapshot, "C:\\big\\"), given);
  EXPECT_EQ(FileLinesOf(snapshot, "C:\\other\\"), Lines{"File: C:\\other\\x.txt"});

  std::string counts = "Finished scanning: C:\\ [3 folders, " + std::to_string(given.size() + 1) + " files]";
  ASSERT_EQ(outcome.counts.unreadFolders.size(), 1u);
  EXPECT_EQ(outcome.counts.unreadFolders[0].path, "C:\\big\\");
  EXPECT_EQ(outcome.counts.unreadFolders[0].error.number, listing.error);
  EXPECT_EQ(host.statuses.back(), counts + " - 1 folder could not be read fully");
  EXPECT_EQ(UnreadFoldersMessage(outcome.counts.unreadFolders),
            "These folders could not be read fully; the snapshot lacks what their listings did not give:\n"
            "C:\\big\\: " +
                std::string(std::strerror(listing.error)));
}

INSTANTIATE_TEST_SUITE_P(Listings, FailingListingSnapshotTest,
                         ::testing::Values(ListingCase{"I/O error at once", EIO, 0},
                                           ListingCase{"bad block partway", EBADMSG, 7},
                                           ListingCase{"corrupted after the last name", EUCLEAN, 14},
                                           ListingCase{"permission refused", EACCES, 0},
                                           ListingCase{"folder deleted meanwhile", ENOENT, 3}),
                         testing::LabelName());

// A folder that cannot even be opened, whether the system failed to read it, its owner closed
// it or it is gone (replaced by a link or a file meanwhile), is named as a folder not read, in
// the snapshot's status and in the report's closing part: an empty folder in the snapshot
// would have its files reported as new later.
struct OpenCase {
  const char* label;
  int error;
};

class FailingOpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(FailingOpenTest, IsNamedWhereTheSystemFailedToReadIt) {
  DriveScene scene;
  scene.Put("big/a.txt", "a");
  scene.Put("other/x.txt", "x");
  std::string snapshot = scene.TakeSnapshotOfC();
  scene.Put("other/new.txt", "n");
  scene.platform.failingOpens["C:\\big\\"] = GetParam().error;

  testing::RecordingHost host;
  SnapshotOutcome outcome = TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\");
  EXPECT_TRUE(FileLinesOf(scene.LinesOf(outcome.path), "C:\\big\\").empty());
  std::string counts = "Finished scanning: C:\\ [3 folders, 2 files]";
  EXPECT_EQ(host.statuses.back(), counts + " - 1 folder could not be read fully");
  ASSERT_EQ(outcome.counts.unreadFolders.size(), 1u);
  EXPECT_EQ(outcome.counts.unreadFolders[0].error.number, GetParam().error);

  // big\a.txt cannot be told: neither deleted nor new, whatever the folder's failure.
  Lines expected = Join({scene.Header(snapshot), Section("New Files", scene.NewEntry("C:\\other\\new.txt")),
                         Section("Modified Files"), Section("Deleted Files/Directories"),
                         UnreadFoldersPart({{"C:\\big\\", std::strerror(GetParam().error)}})});
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)), expected);
}

INSTANTIATE_TEST_SUITE_P(Opens, FailingOpenTest,
                         ::testing::Values(OpenCase{"I/O error", EIO}, OpenCase{"damaged inode", EUCLEAN},
                                           OpenCase{"permission refused", EACCES},
                                           OpenCase{"gone meanwhile", ENOENT},
                                           OpenCase{"replaced by a link", ELOOP}),
                         testing::LabelName());

// A folder moved away between its parent's listing and its own opening, and back before the
// comparison: the snapshot records it as not read, gone meanwhile, never as an empty folder,
// and the comparison lists nothing of it as new but names it as not checked.
TEST(FolderGoneDuringTheWalk, IsRecordedAsNotReadAndNothingOfItIsNewLater) {
  DriveScene scene;
  for (int i = 0; i < 5; ++i) scene.Put("moving/f" + std::to_string(i) + ".txt", "m");
  scene.Put("moving/inner/g.txt", "g");
  scene.Put("other/x.txt", "x");
  std::string away = scene.work.Path() + "/away";
  scene.platform.beforeOpen = [&](const std::string& path) {
    std::error_code gone;  // moved once, by whichever thread opens it first
    if (path == "C:\\moving\\") std::filesystem::rename(scene.drive.Path() + "/moving", away, gone);
  };
  testing::RecordingHost host;
  SnapshotOutcome outcome = TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\");
  scene.platform.beforeOpen = nullptr;
  std::filesystem::rename(away, scene.drive.Path() + "/moving");

  EXPECT_EQ(host.statuses.back(), "Finished scanning: C:\\ [3 folders, 1 files] - 1 folder could not be read fully");
  Lines record = scene.LinesOf(RecordPathOf(outcome.path));
  EXPECT_NE(std::find(record.begin(), record.end(), "Not read fully: " + std::to_string(ENOENT) + " C:\\moving\\"),
            record.end());
  FindChangesOutcome found = scene.Find(outcome.path);
  EXPECT_EQ(scene.ReportOf(found),
            Join({scene.Header(outcome.path), Section("New Files"), Section("Modified Files"),
                  Section("Deleted Files/Directories"),
                  testing::FoldersNotCheckedPart({{"C:\\moving\\", NotReadFullyBySnapshotText(ENOENT)}})}));
}

// diff of two snapshots, one of which could not read a folder: what the other one holds of it
// is neither new nor deleted, and the report names the folder with the snapshot that could not
// read it, both ways round.
TEST(FolderNotReadByASnapshot, IsNeitherNewNorDeletedInADiff) {
  DriveScene scene;
  scene.Put("big/a.txt", "a");
  scene.Put("big/inner/b.txt", "b");
  scene.Put("other/x.txt", "x");
  scene.platform.failingOpens["C:\\big\\"] = EIO;
  std::string unread = scene.TakeSnapshotOfC();
  scene.platform.failingOpens.clear();
  std::string whole = scene.TakeSnapshotOfC();
  struct Way {
    std::string older, newer;
    Lines closing;
  };
  for (const Way& way :
       {Way{unread, whole, testing::FoldersNotCheckedPart({{"C:\\big\\", NotReadFullyBySnapshotText(EIO, "the older snapshot", "new")}})},
        Way{whole, unread,
            testing::FoldersNotCheckedPart({{"C:\\big\\", NotReadFullyBySnapshotText(EIO, "the newer snapshot", "deleted")}})}}) {
    SnapshotDiffOutcome outcome = DiffSnapshots(
        scene.platform, scene.host, {.oldPath = way.older, .newPath = way.newer, .reportDir = "D:\\Reports\\"});
    Lines report = scene.LinesOf(outcome.reportPath);
    ASSERT_GT(report.size(), 3u);
    EXPECT_EQ(Lines(report.begin() + 3, report.end()),
              Join({Section("New Files"), Section("Modified Files"), Section("Deleted Files/Directories"), way.closing}))
        << way.older << " -> " << way.newer;
    EXPECT_EQ(outcome.FoldersNotChecked(), 1u);
  }
}

// A look-up of a listed entry that the system did not tell (an I/O error, a damaged inode,
// permission refused) is an error of its folder as a failing listing is: the snapshot names
// the folder in its status and its record, and once the entry reads again it is not new but
// not checked.
class FailingLookupTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(FailingLookupTest, IsAnErrorOfItsFolder) {
  DriveScene scene;
  scene.Put("big/a.txt", "a");
  scene.Put("big/b.txt", "b");
  scene.Put("other/x.txt", "x");
  scene.platform.failingLookups["C:\\big\\b.txt"] = GetParam().error;
  testing::RecordingHost host;
  SnapshotOutcome outcome = TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\");
  EXPECT_EQ(FileLinesOf(scene.LinesOf(outcome.path), "C:\\big\\"), Lines{"File: C:\\big\\a.txt"});
  std::string counts = "Finished scanning: C:\\ [3 folders, 2 files]";
  scene.platform.failingLookups.clear();
  EXPECT_EQ(host.statuses.back(), counts + " - 1 folder could not be read fully");
  EXPECT_EQ(scene.ReportOf(scene.Find(outcome.path)),
            Join({scene.Header(outcome.path), Section("New Files"), Section("Modified Files"),
                  Section("Deleted Files/Directories"),
                  testing::FoldersNotCheckedPart({{"C:\\big\\", NotReadFullyBySnapshotText(GetParam().error)}})}));
}

INSTANTIATE_TEST_SUITE_P(Lookups, FailingLookupTest,
                         ::testing::Values(OpenCase{"I/O error", EIO}, OpenCase{"damaged inode", EUCLEAN},
                                           OpenCase{"permission refused", EACCES}),
                         testing::LabelName());

// Drive C: holds big\ (a.txt, b.txt) and other\ (gone.txt, kept.txt); after the snapshot a
// change of each kind is made in both folders, and big\'s listing fails in the comparison's
// walk (at once, or after its four names where it would end). Only other\'s changes and the
// changed file of big\ that is still there are reported.
class FailingListingReportTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(FailingListingReportTest, ItsFilesAreNeitherNewNorDeletedAndTheReportSaysSo) {
  DriveScene scene;
  scene.Put("big/a.txt", "a");
  scene.Put("big/b.txt", "b");
  scene.Put("other/gone.txt", "g");
  scene.Put("other/kept.txt", "k");
  std::string snapshot = scene.TakeSnapshotOfC();
  DirectoryRecord storedA = *scene.platform.LookupFile("C:\\big\\a.txt");
  DirectoryRecord storedGone = *scene.platform.LookupFile("C:\\other\\gone.txt");
  scene.Put("big/a.txt", "grown");
  std::filesystem::remove(scene.drive.Path() + "/big/b.txt");
  scene.Put("big/new.txt", "n");
  std::filesystem::remove(scene.drive.Path() + "/other/gone.txt");
  scene.Put("other/new.txt", "n");
  scene.platform.failingListings["C:\\big\\"] = {GetParam().namesBefore, GetParam().error};

  Lines expected = Join({scene.Header(snapshot), Section("New Files", scene.NewEntry("C:\\other\\new.txt")),
                         Section("Modified Files", scene.ModifiedEntry("C:\\big\\a.txt", storedA)),
                         Section("Deleted Files/Directories", scene.DeletedEntry("C:\\other\\gone.txt", storedGone)),
                         UnreadFoldersPart({{"C:\\big\\", std::strerror(GetParam().error)}})});
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)), expected);
}

INSTANTIATE_TEST_SUITE_P(Listings, FailingListingReportTest,
                         ::testing::Values(ListingCase{"I/O error at once", EIO, 0},
                                           ListingCase{"bad block after every name", EBADMSG, 4},
                                           ListingCase{"permission refused", EACCES, 0}),
                         testing::LabelName());

// A real ext4 disk in an image file, mounted on a folder of the build tree: bigdir\ holds
// 3,000 files, other\ one. A snapshot is taken of it whole; then one byte of a later block of
// bigdir\ is overwritten while it is unmounted, so that the block fails its checksum and the
// listing fails with EBADMSG partway. Skipped where mounting is refused.
class DamagedExt4Test : public ::testing::Test {
 protected:
  static constexpr int kBlockSize = 1024;  // as LoopDisk makes them

  void SetUp() override {
    image_ = folder_.Path() + "/disk.img";
    mountPoint_ = folder_.MakeFolder("disk");
    {
      testing::ScratchMount disk =
          testing::ScratchMount::LoopDisk(image_, mountPoint_, "5d1c6e2a-0000-4000-8000-00000000bad0", 64 << 20);
      if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
      std::filesystem::create_directory(mountPoint_ + "/bigdir");
      for (int i = 0; i < 3000; ++i) std::ofstream(mountPoint_ + "/bigdir/file-" + std::to_string(i) + ".txt", std::ios::app);
      std::filesystem::create_directory(mountPoint_ + "/other");
      std::ofstream(mountPoint_ + "/other/x.txt") << "x";
      scene_.platform.AddDrive('E', mountPoint_);
      testing::RecordingHost host;
      snapshot_ = TakeSnapshot(scene_.platform, host, "E:\\", "D:\\Snapshots\\").path;
      disk.Unmount();
    }
    DamageALaterBlockOfBigdir();
    damaged_.emplace(testing::ScratchMount::LoopImage(image_, mountPoint_));
    if (!damaged_->Mounted()) GTEST_SKIP() << damaged_->Error();
  }

  // debugfs lists bigdir's blocks as extents, "(0-98):4385-4483" or "(0):1200, (1-98):...".
  void DamageALaterBlockOfBigdir() {
    testing::ToolRun stat = testing::RunTool({"/sbin/debugfs", "-R", "stat /bigdir", image_});
    ASSERT_EQ(stat.status, 0) << stat.output;
    std::string extents = stat.output.substr(stat.output.find("EXTENTS:"));
    std::regex extent(R"(\((\d+)(?:-(\d+))?\):(\d+))");
    std::vector<std::pair<long, long>> blocks;  // (logical, physical), every block
    for (std::sregex_iterator it(extents.begin(), extents.end(), extent), end; it != end; ++it) {
      long first = std::stol((*it)[1]), last = (*it)[2].matched ? std::stol((*it)[2]) : first;
      for (long logical = first; logical <= last; ++logical) blocks.emplace_back(logical, std::stol((*it)[3]) + logical - first);
    }
    ASSERT_GT(blocks.size(), 10u) << extents;
    long physical = blocks[blocks.size() * 2 / 3].second;
    std::fstream file(image_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(physical * kBlockSize + 100);
    char byte = static_cast<char>(file.get() ^ 0xff);
    file.seekp(physical * kBlockSize + 100);
    file.put(byte);
    ASSERT_TRUE(file.flush());
  }

  testing::TempFolder folder_{std::filesystem::current_path().string()};
  std::string image_;
  std::string mountPoint_;
  DriveScene scene_;
  std::string snapshot_;
  std::optional<testing::ScratchMount> damaged_;
};

TEST_F(DamagedExt4Test, TakeSnapshotGoesOnAndNamesTheFolder) {
  testing::RecordingHost host;
  SnapshotOutcome outcome = TakeSnapshot(scene_.platform, host, "E:\\", "D:\\Snapshots\\");
  ASSERT_EQ(outcome.counts.unreadFolders.size(), 1u);
  EXPECT_EQ(outcome.counts.unreadFolders[0].path, "E:\\bigdir\\");
  EXPECT_EQ(outcome.counts.unreadFolders[0].error.number, EBADMSG);
  Lines snapshot = scene_.LinesOf(outcome.path);
  std::size_t bigdirFiles = FileLinesOf(snapshot, "E:\\bigdir\\").size();
  EXPECT_GT(bigdirFiles, 0u);
  EXPECT_LT(bigdirFiles, 3000u);
  EXPECT_EQ(FileLinesOf(snapshot, "E:\\other\\"), Lines{"File: E:\\other\\x.txt"});
  EXPECT_TRUE(host.statuses.back().ends_with(" files] - 1 folder could not be read fully")) << host.statuses.back();
}

TEST_F(DamagedExt4Test, FindChangesReportsNothingChangedAndNamesTheFolder) {
  FindChangesOutcome outcome =
      FindChanges(scene_.platform, scene_.host,
                  {.drivePath = "E:\\",
                   .reportDir = "D:\\Reports\\",
                   .snapshotPath = snapshot_,
                   .snapshotName = NameOf(snapshot_)});
  Lines report = scene_.ReportOf(outcome);
  ASSERT_GT(report.size(), 3u);
  EXPECT_EQ(Lines(report.begin() + 3, report.end()),
            Join({Section("New Files"), Section("Modified Files"), Section("Deleted Files/Directories"),
                  UnreadFoldersPart({{"E:\\bigdir\\", std::strerror(EBADMSG)}})}));
}

// A folder new since the snapshot is new whether or not its listing fails in the comparison's
// walk: it is listed in New Files, its files are not (what the listing gave may not be all),
// and it closes the report among the folders not read fully.
class NewFolderNotReadFullyTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(NewFolderNotReadFullyTest, IsListedAsNewItsFilesNot) {
  DriveScene scene;
  scene.Put("other/kept.txt", "k");
  std::string snapshot = scene.TakeSnapshotOfC();
  scene.Put("fresh/a.txt", "a");
  scene.Put("fresh/b.txt", "b");
  scene.platform.failingListings["C:\\fresh\\"] = {GetParam().namesBefore, GetParam().error};

  Lines expected = Join({scene.Header(snapshot), Section("New Files", DriveScene::FolderEntry("C:\\fresh\\")),
                         Section("Modified Files"), Section("Deleted Files/Directories"),
                         UnreadFoldersPart({{"C:\\fresh\\", std::strerror(GetParam().error)}})});
  FindChangesOutcome outcome = scene.Find(snapshot);
  EXPECT_EQ(scene.ReportOf(outcome), expected);
  EXPECT_EQ(outcome.counts.newEntries, 1);
}

INSTANTIATE_TEST_SUITE_P(Listings, NewFolderNotReadFullyTest,
                         ::testing::Values(ListingCase{"I/O error at once", EIO, 0},
                                           ListingCase{"bad block after every name", EBADMSG, 4}),
                         testing::LabelName());

}  // namespace
}  // namespace driftmark
