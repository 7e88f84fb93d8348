// The record beside a snapshot: what it holds, how it reads back, and what Find Changes and the
// comparison of two snapshots do with it (another disk under the letter is refused, a snapshot
// altered since is told, folders the snapshot could not read fully are not checked).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/checksum.h"
#include "platform/program_path.h"
#include "report/closing_part.h"
#include "report/snapshot_diff.h"
#include "scan/snapshot_walk.h"
#include "snapshot/snapshot_record.h"
#include "snapshot/snapshot_record_file.h"
#include "snapshot/snapshot_selection.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"
#include "support/temp_folder.h"
#include "support/memory_input.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::ExpectIoError;
using testing::Join;
using testing::Lines;
using testing::Section;

using BytesFile = testing::MemoryInput;

SnapshotRecord ReadText(const std::string& text) {
  return ReadSnapshotRecord(std::make_unique<BytesFile>(text), "/data/X.txt.record");
}

TEST(SnapshotRecordFormat, EveryFieldReadsBackAsWritten) {
  SnapshotRecord record{1234,
                        "xxh3-128:00112233445566778899aabbccddeeff",
                        "E:\\",
                        {"3f2a-77", "/dev/sd b\n1", "ext4", "/@home dir", "/mnt/my\\disk\tx"},
                        {{"E:\\a b\\", EIO}, {"E:\\a b\\\xef\x80\x8a\\", EBADMSG}},
                        IgnoreRules(),
                        2317,
                        "xxh3-128:4c0e9b1f2d7a35f68c0e1d2b3a4f5e6d"};
  std::string text = SnapshotRecordText(record);
  EXPECT_TRUE(text.starts_with("Driftmark snapshot record 1\r\n"));
  // One entry per line, whatever the names hold.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
  EXPECT_EQ(ReadText(text), record);
  // Without a UUID, a file system is told by its source: no UUID comes back.
  record.fileSystem.uuid.clear();
  EXPECT_EQ(ReadText(SnapshotRecordText(record)), record);
}

struct DamagedRecord {
  const char* label;
  std::string text;
  std::string reason;  // a part of the error's reason
};

class DamagedRecordTest : public ::testing::TestWithParam<DamagedRecord> {};

TEST_P(DamagedRecordTest, IsNamedWithItsLine) {
  IoError error = ExpectIoError([&] { ReadText(GetParam().text); });
  EXPECT_EQ(error.Path(), "/data/X.txt.record");
  EXPECT_NE(error.Reason().find(GetParam().reason), std::string::npos) << error.Reason();
}

const std::string kHead = "Driftmark snapshot record 1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecordTest,
    ::testing::Values(DamagedRecord{"empty", "", "no snapshot record"},
                      DamagedRecord{"a snapshot instead", "0\r\n\r\nDirectory: C:\\\r\n", "no snapshot record"},
                      DamagedRecord{"no snapshot line", kHead + "Drive: C:\\\r\n", "names no snapshot"},
                      DamagedRecord{"a length that is no number", kHead + "Snapshot: 12x xxh3-128:00\r\nDrive: C:\\\r\n",
                                    "line 2"},
                      DamagedRecord{"no key", kHead + "Snapshot 12 xxh3-128:00\r\n", "line 2"},
                      DamagedRecord{"a folder without its reason",
                                    kHead + "Snapshot: 1 x\r\nDrive: C:\\\r\nNot read fully: C:\\a\\\r\n", "line 4"},
                      DamagedRecord{"cut short in a line", kHead + "Snapshot: 1 x\r\nDrive: C:", "cut"},
                      DamagedRecord{"a NUL in a mount word",
                                    kHead + "Snapshot: 1 x\r\nDrive: C:\\\r\nType: " + std::string(1, '\0') + "ext4\r\n",
                                    "line 4 holds a NUL byte"}),
    testing::LabelName());

struct IdentityCase {
  const char* label;
  FileSystemIdentity recorded;
  FileSystemIdentity now;
  bool matches;
};

class FileSystemIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(FileSystemIdentityTest, MatchesOnlyTheSameFileSystem) {
  EXPECT_EQ(GetParam().recorded.Matches(GetParam().now), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Identities, FileSystemIdentityTest,
    ::testing::Values(
        IdentityCase{"the same disk on another device and mount point", {"u1", "/dev/sdb1", "ext4", "/", "/mnt/a"},
                     {"u1", "/dev/sdc1", "ext4", "/", "/media/x"}, true},
        IdentityCase{"another disk under the letter", {"u1", "/dev/sdb1", "ext4", "/", "/mnt/a"},
                     {"u2", "/dev/sdb1", "ext4", "/", "/mnt/a"}, false},
        IdentityCase{"another subvolume of the disk", {"u1", "/dev/sdb1", "btrfs", "/@home", "/home"},
                     {"u1", "/dev/sdb1", "btrfs", "/@data", "/home"}, false},
        IdentityCase{"a disk with a UUID on the node of one without", {"", "/dev/loop0", "ext4", "/", "/mnt/a"},
                     {"u9", "/dev/loop0", "ext4", "/", "/mnt/a"}, false},
        IdentityCase{"a share without a UUID", {"", "server:/export", "nfs4", "/", "/mnt/s"},
                     {"", "server:/export", "nfs4", "/", "/srv/s"}, true},
        IdentityCase{"another share", {"", "server:/export", "nfs4", "/", "/mnt/s"},
                     {"", "server:/other", "nfs4", "/", "/mnt/s"}, false}),
    testing::LabelName());

TEST(SnapshotRecordFile, IsWrittenBesideTheSnapshotAndBoundToItsBytes) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.platform.SetFileSystem('C', "3f2a-77", "/dev/sdb1");
  std::string snapshot = scene.TakeSnapshotOfC();
  std::optional<SnapshotRecord> record = LoadSnapshotRecord(scene.platform, snapshot);
  ASSERT_TRUE(record);
  std::string bytes = testing::ReadBytes(*scene.platform.HostPath(snapshot));
  Checksum ofBytes;
  ofBytes.Add(bytes);
  EXPECT_EQ(record->snapshotChecksum, ofBytes.Text());
  EXPECT_EQ(record->snapshotLength, bytes.size());
  EXPECT_EQ(record->drivePath, "C:\\");
  EXPECT_EQ(record->fileSystem, (FileSystemIdentity{"3f2a-77", "/dev/sdb1", "testfs", "/", scene.drive.Path()}));
  EXPECT_TRUE(record->notReadFully.empty());
  // The record is no snapshot: the drive's list shows the snapshot alone.
  EXPECT_EQ(ListDriveSnapshots(scene.platform, "D:\\Snapshots\\", "C:\\").names, Lines{NameOf(snapshot)});
}

TEST(SnapshotRecordFile, ASnapshotWithoutOneIsComparedAsBefore) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  std::string snapshot = scene.TakeSnapshotOfC();
  std::filesystem::remove(*scene.platform.HostPath(RecordPathOf(snapshot)));
  scene.platform.SetFileSystem('C', "another", "/dev/sdz");
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)), scene.NoChanges(snapshot));
}

// Another file system under the letter: the snapshot is refused, naming both, unless the
// comparison is asked for anyway; the disk back under another device is compared.
TEST(SnapshotRecordFile, AnotherFileSystemUnderTheLetterIsRefused) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.platform.SetFileSystem('C', "uuid-a", "/dev/sdb1");
  std::string snapshot = scene.TakeSnapshotOfC();
  scene.platform.SetFileSystem('C', "uuid-b", "/dev/sdb1");

  IoError error = ExpectIoError([&] { scene.Find(snapshot); });
  EXPECT_EQ(error.Path(), snapshot);
  std::string place = scene.drive.Path();
  EXPECT_EQ(error.Reason(), "taken of the file system at " + place + " (UUID uuid-a), but C:\\ is the file system at " +
                                place + " (UUID uuid-b) now: a snapshot is compared only with the file system it "
                                        "was taken of");
  EXPECT_TRUE(std::filesystem::is_empty(scene.work.Path() + "/Reports"));
  EXPECT_TRUE(ListDriveSnapshots(scene.platform, "D:\\Snapshots\\", "C:\\").names.empty());
  EXPECT_EQ(ListDriveSnapshots(scene.platform, "D:\\Snapshots\\", "C:\\").ofOtherFileSystems,
            Lines{NameOf(snapshot)});

  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot, {}, true)), scene.NoChanges(snapshot));
  scene.platform.SetFileSystem('C', "uuid-a", "/dev/sdc1");
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)), scene.NoChanges(snapshot));
}

struct Alteration {
  const char* label;
  std::function<void(const std::string& hostPath)> alter;
};

class AlteredSnapshotTest : public ::testing::TestWithParam<Alteration> {};

// Even a change that every line survives (a line end) is told, before the drive is walked.
TEST_P(AlteredSnapshotTest, IsToldInsteadOfReadAsWhole) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.Put("b.txt", "b");
  std::string snapshot = scene.TakeSnapshotOfC();
  GetParam().alter(*scene.platform.HostPath(snapshot));
  IoError error = ExpectIoError([&] { scene.Find(snapshot); });
  EXPECT_EQ(error.Path(), snapshot);
  EXPECT_NE(error.Reason().find("cut short or altered since it was taken"), std::string::npos) << error.Reason();
  // The record by its host path, as every message names the program's own files.
  EXPECT_NE(error.Reason().find("its record " + *scene.platform.HostPath(RecordPathOf(snapshot)) + " was written"),
            std::string::npos)
      << error.Reason();
}

void Rewrite(const std::string& hostPath, const std::function<void(std::string&)>& change) {
  std::string bytes;
  {
    std::ifstream in(hostPath, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  change(bytes);
  std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Alterations, AlteredSnapshotTest,
    ::testing::Values(Alteration{"cut at a line end",
                                 [](const std::string& path) {
                                   Rewrite(path, [](std::string& b) { b.resize(b.rfind("File: ")); });
                                 }},
                      Alteration{"a CR LF made a LF",
                                 [](const std::string& path) {
                                   Rewrite(path, [](std::string& b) { b.erase(b.find("\r\n"), 1); });
                                 }},
                      Alteration{"a line added",
                                 [](const std::string& path) { Rewrite(path, [](std::string& b) { b += "\r\n"; }); }},
                      Alteration{"a details line edited",
                                 [](const std::string& path) {
                                   Rewrite(path, [](std::string& b) { b[b.find("FS: 1") + 4] = '2'; });
                                 }}),
    testing::LabelName());

// Drive C: holds part\ (listed only in part when the snapshot was taken: four of its files,
// and not its subfolder fresh\, nor that folder's file) and whole\.
class SnapshotNotReadFullyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 8; ++i) scene_.Put("part/f" + std::to_string(i) + ".txt", "x");
    scene_.Put("part/fresh/in.txt", "x");
    scene_.Put("part/listed/in.txt", "x");
    scene_.Put("whole/w.txt", "x");
    // Five names given, "." and ".." among them, so that listed\ may or may not be one.
    scene_.platform.failingListings["C:\\part\\"] = {5, EIO};
    snapshot_ = scene_.TakeSnapshotOfC();
    scene_.platform.failingListings.clear();
    snapshotLines_ = scene_.LinesOf(snapshot_);
  }

  bool InSnapshot(const std::string& line) const {
    return std::find(snapshotLines_.begin(), snapshotLines_.end(), line) != snapshotLines_.end();
  }

  DriveScene scene_;
  std::string snapshot_;
  Lines snapshotLines_;
};

TEST_F(SnapshotNotReadFullyTest, ItsRecordNamesTheFolder) {
  std::optional<SnapshotRecord> record = LoadSnapshotRecord(scene_.platform, snapshot_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->notReadFully, (std::vector<FolderNotReadFully>{{"C:\\part\\", EIO}}));
}

// Once the folder reads again, what the snapshot did not list is not new but not checked; a
// new file where the snapshot did look is new, and what it listed and is gone is deleted.
TEST_F(SnapshotNotReadFullyTest, WhatItDidNotListIsNotCheckedInsteadOfNew) {
  scene_.Put("whole/new.txt", "n");
  bool listedWasListed = InSnapshot("Directory: C:\\part\\listed\\");
  if (listedWasListed) scene_.Put("part/listed/new.txt", "n");
  FindChangesOutcome outcome = scene_.Find(snapshot_);

  Lines newEntries = scene_.NewEntry("C:\\whole\\new.txt");
  if (listedWasListed) newEntries = Join({scene_.NewEntry("C:\\part\\listed\\new.txt"), newEntries});
  Lines notChecked = testing::FoldersNotCheckedPart({{"C:\\part\\", NotReadFullyBySnapshotText(EIO)}});
  EXPECT_EQ(scene_.ReportOf(outcome),
            Join({scene_.Header(snapshot_), Section("New Files", newEntries), Section("Modified Files"),
                  Section("Deleted Files/Directories"), notChecked}));
  EXPECT_EQ(outcome.FoldersNotChecked(), 1u);
  EXPECT_EQ(scene_.host.statuses.back(), "Finished scanning: C:\\ - 1 folder could not be checked");
}

// Without new files wanted nothing of the folder is left out, and nothing is named.
TEST_F(SnapshotNotReadFullyTest, IsNotNamedWhereNoNewFilesAreLookedFor) {
  FindChangesOutcome outcome = scene_.Find(snapshot_, {false, true, true});
  EXPECT_EQ(outcome.FoldersNotChecked(), 0u);
  EXPECT_EQ(scene_.ReportOf(outcome).back(), "");
}

// Two snapshots of one letter whose records name two file systems are not compared.
TEST(SnapshotRecordFile, TheComparisonOfTwoSnapshotsRefusesTwoFileSystems) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.platform.SetFileSystem('C', "uuid-a", "/dev/sdb1");
  std::string older = scene.TakeSnapshotOfC();
  scene.platform.SetFileSystem('C', "uuid-b", "/dev/sdb1");
  scene.platform.now.second += 1;
  std::string newer = scene.TakeSnapshotOfC();
  IoError error = ExpectIoError([&] {
    DiffSnapshots(scene.platform, scene.host, {.oldPath = older, .newPath = newer, .reportDir = "D:\\Reports\\"});
  });
  EXPECT_EQ(error.Path(), newer);
  EXPECT_NE(error.Reason().find("(UUID uuid-b)"), std::string::npos) << error.Reason();
  EXPECT_NE(error.Reason().find("(UUID uuid-a)"), std::string::npos) << error.Reason();
  SnapshotDiffOutcome anyway = DiffSnapshots(
      scene.platform, scene.host,
      {.oldPath = older, .newPath = newer, .reportDir = "D:\\Reports\\", .anyFileSystem = true});
  EXPECT_FALSE(anyway.counts.Any());
}

// A subfolder that the snapshot did list was checked as any other, though the folder above it
// was not read fully: a new file there, and in a new folder within it, is new. part\ holds
// listed\ alone, which its listing gave before it failed where it would end.
TEST(SnapshotNotReadFully, ANewFileInASubfolderItListedIsNew) {
  DriveScene scene;
  scene.Put("part/listed/in.txt", "x");
  scene.platform.failingListings["C:\\part\\"] = {3, EIO};
  std::string snapshot = scene.TakeSnapshotOfC();
  scene.platform.failingListings.clear();
  Lines snapshotLines = scene.LinesOf(snapshot);
  ASSERT_NE(std::find(snapshotLines.begin(), snapshotLines.end(), "Directory: C:\\part\\listed\\"),
            snapshotLines.end());
  scene.Put("part/listed/new.txt", "n");
  scene.Put("part/listed/deeper/new.txt", "n");
  scene.Put("part/late.txt", "n");  // where the snapshot did not look: not checked

  Lines newEntries = Join({DriveScene::FolderEntry("C:\\part\\listed\\deeper\\"),
                           scene.NewEntry("C:\\part\\listed\\deeper\\new.txt"), scene.NewEntry("C:\\part\\listed\\new.txt")});
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)),
            Join({scene.Header(snapshot), Section("New Files", newEntries), Section("Modified Files"),
                  Section("Deleted Files/Directories"),
                  testing::FoldersNotCheckedPart({{"C:\\part\\", NotReadFullyBySnapshotText(EIO)}})}));
}

}  // namespace
}  // namespace driftmark
