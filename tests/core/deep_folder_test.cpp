// A folder's own deep fields in the deep record: a folder made world-writable or given away
// is listed as modified with what changed, a folder whose entries changed is not, and a deep
// record of the earlier form (files alone) is still compared.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "report/report_reader.h"
#include "scan/snapshot_walk.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_record.h"
#include "snapshot/snapshot_record_file.h"
#include "support/drive_scene.h"
#include "platform/checksum.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

using testing::DriveScene;
using testing::Lines;

const std::string kIndent(20, ' ');

std::string HostOf(DriveScene& scene, const std::string& programPath) { return *scene.platform.HostPath(programPath); }

// A change made within the tick of the snapshot's clock of change times would not show.
void WaitForTheNextTick() { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }

// The lines of a report from a folder's path to the empty line that ends its entry.
Lines EntryOf(const Lines& report, const std::string& path) {
  auto start = std::find(report.begin(), report.end(), path);
  if (start == report.end()) return {};
  auto end = std::find(start, report.end(), std::string());
  return Lines(start, end == report.end() ? end : end + 1);
}

// A tree of two folders of mode 0755, owned by root, with a file each.
class DeepFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a folder away";
    for (const char* folder : {"cron.d", "ssh"}) {
      scene_.Put(std::string(folder) + "/a.txt", "a");
      ASSERT_EQ(chmod(Host(folder).c_str(), 0755), 0);
      ASSERT_EQ(chown(Host(folder).c_str(), 0, 0), 0);
    }
  }

  std::string Host(const std::string& relative) { return scene_.drive.Path() + "/" + relative; }

  std::string TakeDeepSnapshot() {
    testing::RecordingHost host;
    return TakeSnapshot(scene_.platform, host, "C:\\", "D:\\Snapshots\\", IgnoreRules(), {true}).path;
  }

  void OpenCronAndGiveSshAway() {
    WaitForTheNextTick();
    ASSERT_EQ(chmod(Host("cron.d").c_str(), 0777), 0);
    ASSERT_EQ(chown(Host("ssh").c_str(), 999, static_cast<gid_t>(-1)), 0);
  }

  DriveScene scene_;
};

const Lines kCronEntry = {"C:\\cron.d\\", kIndent + "Changed: mode 0755 -> 0777", ""};
const Lines kSshEntry = {"C:\\ssh\\", kIndent + "Changed: owner 0 -> 999", ""};

TEST_F(DeepFolderTest, ModeAndOwnerAreReportedWithAndWithoutNewFilesWanted) {
  std::string deep = TakeDeepSnapshot();
  OpenCronAndGiveSshAway();
  for (bool wantNew : {true, false}) {
    SCOPED_TRACE(wantNew ? "new files wanted" : "no new files wanted");
    FindChangesOutcome outcome = scene_.Find(deep, {.wantNew = wantNew});
    EXPECT_EQ(outcome.counts.modifiedEntries, 2);
    Lines report = scene_.ReportOf(outcome);
    EXPECT_EQ(EntryOf(report, "C:\\cron.d\\"), kCronEntry) << ::testing::PrintToString(report);
    EXPECT_EQ(EntryOf(report, "C:\\ssh\\"), kSshEntry) << ::testing::PrintToString(report);
    ASSERT_TRUE(outcome.counts.deepChanges);
    EXPECT_EQ(outcome.counts.deepChanges->Of(DeepChangeKind::kMode), 1);
    EXPECT_EQ(outcome.counts.deepChanges->Of(DeepChangeKind::kOwner), 1);
  }
}

// The change viewer's reader keeps each folder's line of what changed with its entry.
TEST_F(DeepFolderTest, ReportReadsBackWithEachFoldersChangedLine) {
  std::string deep = TakeDeepSnapshot();
  OpenCronAndGiveSshAway();
  FindChangesOutcome outcome = scene_.Find(deep);
  ReportIndex index = ReadReport(scene_.platform.OpenFile(outcome.reportPath), outcome.reportPath);
  ASSERT_EQ(index.entries.size(), 2u);
  for (const ReportEntry& entry : index.entries) {
    EXPECT_TRUE(entry.folder);
    EXPECT_EQ(entry.kind, ChangeKind::kModified);
  }
  std::vector<std::string_view> changed = {index.ChangedOf(index.entries[0]), index.ChangedOf(index.entries[1])};
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (std::vector<std::string_view>{"mode 0755 -> 0777", "owner 0 -> 999"}));
}

// A plain snapshot's report is as it always was.
TEST_F(DeepFolderTest, APlainSnapshotsReportIsUnchanged) {
  std::string plain = scene_.TakeSnapshotOfC();
  OpenCronAndGiveSshAway();
  EXPECT_EQ(scene_.ReportOf(scene_.Find(plain)), scene_.NoChanges(plain));
}

// Entries added and removed move a folder's change time and links: no change of the folder.
TEST_F(DeepFolderTest, AFolderWhoseEntriesChangedIsNotModified) {
  std::string deep = TakeDeepSnapshot();
  WaitForTheNextTick();
  scene_.Put("cron.d/sub/b.txt", "b");
  ASSERT_EQ(unlink(Host("ssh/a.txt").c_str()), 0);
  FindChangesOutcome outcome = scene_.Find(deep);
  EXPECT_EQ(outcome.counts.modifiedEntries, 0) << ::testing::PrintToString(scene_.ReportOf(outcome));
}

// The drive's root is a folder like any other.
TEST_F(DeepFolderTest, TheRootsModeIsReported) {
  struct stat before {};
  ASSERT_EQ(stat(scene_.drive.Path().c_str(), &before), 0);
  std::string deep = TakeDeepSnapshot();
  WaitForTheNextTick();
  ASSERT_EQ(chmod(scene_.drive.Path().c_str(), 01777), 0);
  Lines report = scene_.ReportOf(scene_.Find(deep));
  EXPECT_EQ(EntryOf(report, "C:\\"),
            (Lines{"C:\\", kIndent + "Changed: mode " + OctalText(before.st_mode & kPermissionBits, 4) + " -> 1777", ""}))
      << ::testing::PrintToString(report);
}

// Rewrites a deep record as the earlier version wrote it: its first line, and files alone;
// the record binds it anew.
void AsFilesOnly(DriveScene& scene, const std::string& snapshot) {
  std::string path = HostOf(scene, DeepRecordPathOf(snapshot));
  std::ifstream in(path, std::ios::binary);
  std::string text = std::string(kFilesOnlyDeepFormatLine) + "\r\n";
  std::string line;
  std::getline(in, line);  // the first line
  while (std::getline(in, line))
    if (line.find("\\\t") == std::string::npos) text += line + "\n";
  in.close();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  std::optional<SnapshotRecord> record = LoadSnapshotRecord(scene.platform, snapshot);
  ASSERT_TRUE(record);
  Checksum checksum;
  checksum.Add(text);
  record->deepLength = text.size();
  record->deepChecksum = checksum.Text();
  std::ofstream(HostOf(scene, RecordPathOf(snapshot)), std::ios::binary | std::ios::trunc)
      << SnapshotRecordText(*record);
}

TEST_F(DeepFolderTest, AnEarlierDeepRecordOfFilesAloneIsStillCompared) {
  std::string deep = TakeDeepSnapshot();
  AsFilesOnly(scene_, deep);
  OpenCronAndGiveSshAway();
  ASSERT_EQ(chmod(Host("ssh/a.txt").c_str(), 0600), 0);
  FindChangesOutcome outcome = scene_.Find(deep);
  Lines report = scene_.ReportOf(outcome);
  EXPECT_EQ(outcome.counts.modifiedEntries, 1) << ::testing::PrintToString(report);
  EXPECT_NE(std::find(report.begin(), report.end(), "C:\\ssh\\a.txt"), report.end()) << ::testing::PrintToString(report);
  EXPECT_TRUE(EntryOf(report, "C:\\cron.d\\").empty()) << ::testing::PrintToString(report);
}

}  // namespace
}  // namespace driftmark
