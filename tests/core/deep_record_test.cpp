// The deep record beside a snapshot: the snapshot stays as it was, the comparison reports
// what only the deep fields show (a setuid bit, an owner, a link's target, a change time),
// and a deep record that does not belong to its snapshot is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "report/closing_part.h"
#include "report/report_reader.h"
#include "scan/snapshot_walk.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_record_file.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::ExpectIoError;
using testing::Lines;

const std::string kIndent(20, ' ');

SnapshotOutcome TakeDeepSnapshot(DriveScene& scene, std::optional<DigestKind> contents) {
  testing::RecordingHost host;
  return TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\", IgnoreRules(), {true, contents});
}

std::string TakeDeepSnapshotOfC(DriveScene& scene) { return TakeDeepSnapshot(scene, std::nullopt).path; }

std::string HostOf(DriveScene& scene, const std::string& programPath) { return *scene.platform.HostPath(programPath); }

// The kernel stamps change times from a clock that moves in ticks of a few milliseconds: a
// change made within the tick of the snapshot would carry the same change time.
void WaitForTheNextTick() { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }

// Puts an entry's access and last-write times back, as touch -r does; links not followed.
void PutTimesBack(const std::string& hostPath, const struct stat& before) {
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

struct stat StatusOf(const std::string& hostPath) {
  struct stat status {};
  EXPECT_EQ(lstat(hostPath.c_str(), &status), 0);
  return status;
}

struct DeepChange {
  const char* label;
  const char* path;  // the entry changed, on C:
  std::function<void(const std::string& hostPath)> change;
  std::string changed;  // what the "Changed: " line says, as a pattern
  bool seedTells = false;  // a link made anew may have a new creation time too
};

// A tree of a file of mode 0644 and a link to it.
class DeepChangeTest : public ::testing::TestWithParam<DeepChange> {
 protected:
  void SetUp() override {
    std::string file = scene_.Put("a.txt", "hello");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(symlink("a.txt", (scene_.drive.Path() + "/link").c_str()), 0);
  }

  DriveScene scene_;
};

TEST_P(DeepChangeTest, IsReportedWithTheDeepRecordAndNotWithoutIt) {
  const DeepChange& change = GetParam();
  if (std::string(change.label).find("Owner") != std::string::npos && geteuid() != 0)
    GTEST_SKIP() << "only root may give a file away";
  std::string plain = scene_.TakeSnapshotOfC();
  std::string deep = TakeDeepSnapshotOfC(scene_);
  WaitForTheNextTick();
  change.change(scene_.drive.Path() + "/" + change.path);

  FindChangesOutcome outcome = scene_.Find(deep);
  EXPECT_EQ(outcome.counts.modifiedEntries, 1);
  Lines report = scene_.ReportOf(outcome);
  auto changed = std::find_if(report.begin(), report.end(),
                              [](const std::string& line) { return line.starts_with(kIndent + "Changed: "); });
  ASSERT_NE(changed, report.end());
  EXPECT_TRUE(std::regex_match(*changed, std::regex(kIndent + "Changed: " + change.changed))) << *changed;
  EXPECT_EQ(*(changed + 1), "") << "the line closes the entry's values";
  EXPECT_NE(std::find(report.begin(), report.end(), std::string("C:\\") + change.path), report.end());
  // The report reads back with the line beside its entry.
  ReportIndex index = ReadReport(scene_.platform.OpenFile(outcome.reportPath), outcome.reportPath);
  ASSERT_EQ(index.entries.size(), 1u);
  EXPECT_EQ(index.ChangedOf(index.entries[0]), changed->substr((kIndent + "Changed: ").size()));

  FindChangesOutcome without = scene_.Find(plain);
  if (!change.seedTells) {
    EXPECT_EQ(scene_.ReportOf(without), scene_.NoChanges(plain));
  }
  for (const std::string& line : scene_.ReportOf(without)) EXPECT_FALSE(line.starts_with(kIndent + "Changed: "));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DeepChangeTest,
    ::testing::Values(
        DeepChange{"SameSizeEditWithItsTimesPutBack", "a.txt",
                   [](const std::string& path) {
                     struct stat before = StatusOf(path);
                     std::ofstream(path, std::ios::binary | std::ios::trunc) << "HELLO";
                     PutTimesBack(path, before);
                   },
                   "change time"},
        DeepChange{"SetuidBit", "a.txt", [](const std::string& path) { ASSERT_EQ(chmod(path.c_str(), 04755), 0); },
                   "mode 0644 -> 4755; change time"},
        DeepChange{"OwnerGiven", "a.txt",
                   [](const std::string& path) { ASSERT_EQ(lchown(path.c_str(), 999, static_cast<gid_t>(-1)), 0); },
                   "owner 0 -> 999; change time"},
        DeepChange{"LinkRetargeted", "link",
                   [](const std::string& path) {
                     struct stat before = StatusOf(path);
                     ASSERT_EQ(unlink(path.c_str()), 0);
                     ASSERT_EQ(symlink("b.txt", path.c_str()), 0);
                     PutTimesBack(path, before);
                   },
                   // The freed inode may serve the new link again.
                   "link target a\\.txt -> b\\.txt; (inode [0-9]+ -> [0-9]+; )?change time", true}),
    testing::LabelName());

// The lines of a report that say what changed in the deep fields.
Lines ChangedLines(const Lines& report) {
  Lines changed;
  for (const std::string& line : report)
    if (line.starts_with(kIndent + "Changed: ")) changed.push_back(line.substr(kIndent.size()));
  return changed;
}

// The contents field of the deep record's line of a file on C:.
std::string RecordedContents(DriveScene& scene, const std::string& snapshot, const std::string& name) {
  std::ifstream deep(HostOf(scene, DeepRecordPathOf(snapshot)), std::ios::binary);
  for (std::string line; std::getline(deep, line);)
    if (line.starts_with("C:\\" + name + "\t")) return line.substr(line.rfind('\t') + 1, line.size() - line.rfind('\t') - 2);
  return "(no line)";
}

struct KnownDigest {
  const char* label;
  DigestKind kind;
  std::string bytes;
  std::string digest;
};

class KnownDigestTest : public ::testing::TestWithParam<KnownDigest> {};

// The digests agree with the published ones, so that another tool can check a deep record.
TEST_P(KnownDigestTest, IsRecordedForARegularFileOnly) {
  const KnownDigest& known = GetParam();
  DriveScene scene;
  scene.Put("file", known.bytes);
  ASSERT_EQ(symlink("file", (scene.drive.Path() + "/link").c_str()), 0);
  std::string snapshot = TakeDeepSnapshot(scene, known.kind).path;
  EXPECT_EQ(RecordedContents(scene, snapshot, "file"), known.digest);
  EXPECT_EQ(RecordedContents(scene, snapshot, "link"), "");
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)), scene.NoChanges(snapshot));
}

INSTANTIATE_TEST_SUITE_P(
    Digests, KnownDigestTest,
    ::testing::Values(
        KnownDigest{"Sha256OfNothing", DigestKind::kSha256, "",
                    "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        KnownDigest{"Sha256OfAbc", DigestKind::kSha256, "abc",
                    "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        KnownDigest{"Xxh3OfNothing", DigestKind::kXxh3, "", "xxh3-128:99aa06d3014798d86001c324468d497f"},
        // Several reads' worth, so that the bytes are given in more than one piece.
        KnownDigest{"Sha256OfThreeMebibytes", DigestKind::kSha256, std::string(3 << 20, 'a'),
                    "sha256:6f850bc94ae6f7de14297c01616c36d712d22864497b28a63b81d776b035e656"}),
    testing::LabelName());

// A same-size edit whose times were put back shows in its bytes, with the digest, and only in
// its change time without.
TEST(ContentsDigest, CatchesASameSizeEditWithItsTimesPutBack) {
  DriveScene scene;
  std::string file = scene.Put("a.txt", "hello");
  std::string plainDeep = TakeDeepSnapshotOfC(scene);
  std::string withContents = TakeDeepSnapshot(scene, DigestKind::kXxh3).path;
  WaitForTheNextTick();
  struct stat before = StatusOf(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "HELLO";
  PutTimesBack(file, before);
  EXPECT_EQ(ChangedLines(scene.ReportOf(scene.Find(withContents))), Lines{"Changed: contents; change time"});
  EXPECT_EQ(ChangedLines(scene.ReportOf(scene.Find(plainDeep))), Lines{"Changed: change time"});
}

// Bytes that could not be read whole are never taken for bytes that agree: the deep record
// says why, the snapshot counts them, and the comparison names the file as not checked, with
// the reason, once: not as modified, unless something else of it changed.
TEST(ContentsDigest, AFileThatCannotBeReadIsNamedWithTheReason) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.Put("growing.log", std::string(3 << 20, 'x'));
  scene.platform.failingReads["C:\\a.txt"] = EIO;
  std::string growingHost = scene.drive.Path() + "/growing.log";
  scene.platform.duringRead = [&](const std::string& path) {
    if (path == "C:\\growing.log") std::ofstream(growingHost, std::ios::binary | std::ios::app) << "more";
  };
  SnapshotOutcome outcome = TakeDeepSnapshot(scene, DigestKind::kSha256);
  EXPECT_EQ(outcome.contentsNotRead, 2);
  EXPECT_EQ(RecordedContents(scene, outcome.path, "a.txt"), "sha256:!Input/output error");
  EXPECT_EQ(RecordedContents(scene, outcome.path, "growing.log"), "sha256:!it changed while it was read");

  scene.platform.duringRead = nullptr;
  scene.platform.failingReads.clear();
  FindChangesOutcome found = scene.Find(outcome.path);
  EXPECT_EQ(ChangedLines(scene.ReportOf(found)),
            (Lines{"Changed: contents not read when the snapshot was taken: it changed while it was read; change time"}));
  EXPECT_EQ(found.counts.modifiedEntries, 1);
  std::string thenText = ContentsNotComparedText("contents not read when the snapshot was taken: Input/output error");
  ASSERT_EQ(found.notChecked.size(), 1u);
  EXPECT_EQ(found.notChecked[0].path, "C:\\a.txt");
  EXPECT_EQ(found.notChecked[0].reason, thenText);
  Lines report = scene.ReportOf(found), closing = testing::FoldersNotCheckedPart({{"C:\\a.txt", thenText}});
  ASSERT_GT(report.size(), closing.size());
  EXPECT_EQ(Lines(report.end() - static_cast<std::ptrdiff_t>(closing.size()), report.end()), closing);

  // Unreadable now, or then and now alike: not checked each time, never modified.
  std::string whole = TakeDeepSnapshot(scene, DigestKind::kSha256).path;
  scene.platform.failingReads["C:\\a.txt"] = EACCES;
  std::string unreadable = TakeDeepSnapshot(scene, DigestKind::kSha256).path;
  for (const std::string& snapshot : {whole, unreadable, unreadable}) {
    FindChangesOutcome again = scene.Find(snapshot);
    EXPECT_EQ(again.counts.modifiedEntries, 0) << snapshot;
    ASSERT_EQ(again.notChecked.size(), 1u) << snapshot;
    EXPECT_EQ(again.notChecked[0].reason, ContentsNotComparedText("contents not read: Permission denied"));
  }
}

// Escape ends a snapshot held up by a file still being read: nothing is left, and the threads
// give the file up rather than read it to its end.
TEST(ContentsDigest, EscapeWhileAFileIsReadLeavesNoSnapshot) {
  DriveScene scene;
  scene.Put("big", std::string(4 << 20, 'b'));
  std::atomic<bool> reading = false, escapeSeen = false;
  scene.platform.duringRead = [&](const std::string&) {
    reading = true;
    for (int waited = 0; !escapeSeen && waited < 500; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  testing::RecordingHost host;
  host.escapeProbe = [&] {
    if (reading) escapeSeen = true;
    return escapeSeen.load();
  };
  SnapshotOutcome outcome =
      TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\", IgnoreRules(), {true, DigestKind::kSha256});
  EXPECT_TRUE(outcome.counts.cancelled);
  EXPECT_TRUE(outcome.path.empty());
  EXPECT_TRUE(escapeSeen);
  EXPECT_TRUE(std::filesystem::is_empty(scene.work.Path() + "/Snapshots"));
}

// The snapshot is the seed's to the byte with or without its deep record; the deep record is
// named after it even where the snapshot's dated name is taken, and reads back whole.
TEST(DeepRecordFile, LeavesTheSnapshotAsItIsAndReadsBack) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.Put("sub/b.txt", "b");
  // A target holding a line end, a tab and a backslash must not break its line.
  ASSERT_EQ(symlink("x\ny\t\\z", (scene.drive.Path() + "/odd link").c_str()), 0);
  std::string plain = scene.TakeSnapshotOfC();
  std::string deep = TakeDeepSnapshotOfC(scene);
  ASSERT_NE(plain, deep);
  EXPECT_EQ(testing::ReadBytes(HostOf(scene, plain)), testing::ReadBytes(HostOf(scene, deep)));
  EXPECT_FALSE(std::filesystem::exists(HostOf(scene, DeepRecordPathOf(plain))));

  std::string deepBytes = testing::ReadBytes(HostOf(scene, DeepRecordPathOf(deep)));
  std::optional<SnapshotRecord> record = LoadSnapshotRecord(scene.platform, deep);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->deepLength, deepBytes.size());
  EXPECT_TRUE(LoadSnapshotRecord(scene.platform, plain)->deepChecksum.empty());
  EXPECT_NE(deepBytes.find("C:\\odd link\t"), std::string::npos);
  EXPECT_NE(deepBytes.find("\tx\\012y\\011\\134z\t\r\n"), std::string::npos);
  EXPECT_EQ(scene.ReportOf(scene.Find(deep)), scene.NoChanges(deep));
}

struct Mismatch {
  const char* label;
  // Leaves beside the snapshot compared a deep record that is not its own; gives the snapshot.
  std::function<std::string(DriveScene& scene)> arrange;
  std::string reason;  // the start of what the message says
};

class MismatchTest : public ::testing::TestWithParam<Mismatch> {};

TEST_P(MismatchTest, IsRefusedNamingBothFiles) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  std::string snapshot = GetParam().arrange(scene);
  IoError error = ExpectIoError([&] { scene.Find(snapshot); });
  EXPECT_EQ(error.Path(), DeepRecordPathOf(snapshot));
  EXPECT_TRUE(error.Reason().starts_with(GetParam().reason)) << error.Reason();
  // The program's own files by their host paths, as every message names them.
  EXPECT_NE(error.Reason().find("snapshot " + HostOf(scene, snapshot)), std::string::npos) << error.Reason();
  EXPECT_NE(error.Reason().find("record " + HostOf(scene, RecordPathOf(snapshot))), std::string::npos)
      << error.Reason();
  EXPECT_EQ(error.Reason().find("D:\\"), std::string::npos) << error.Reason();
}

// Copies the deep record of one snapshot to stand beside another.
void CopyDeepRecord(DriveScene& scene, const std::string& from, const std::string& to) {
  std::filesystem::copy_file(HostOf(scene, DeepRecordPathOf(from)), HostOf(scene, DeepRecordPathOf(to)),
                             std::filesystem::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, MismatchTest,
    ::testing::Values(Mismatch{"AnotherSnapshots",
                               [](DriveScene& scene) {
                                 std::string first = TakeDeepSnapshotOfC(scene);
                                 scene.Put("b.txt", "b");
                                 CopyDeepRecord(scene, TakeDeepSnapshotOfC(scene), first);
                                 return first;
                               },
                               "not the deep record of the snapshot "},
                      Mismatch{"BesideASnapshotTakenWithoutOne",
                               [](DriveScene& scene) {
                                 std::string plain = scene.TakeSnapshotOfC();
                                 CopyDeepRecord(scene, TakeDeepSnapshotOfC(scene), plain);
                                 return plain;
                               },
                               "not the deep record of the snapshot "},
                      Mismatch{"Missing",
                               [](DriveScene& scene) {
                                 std::string deep = TakeDeepSnapshotOfC(scene);
                                 std::filesystem::remove(HostOf(scene, DeepRecordPathOf(deep)));
                                 return deep;
                               },
                               "missing: the record "}),
    testing::LabelName());

// Both or neither: where the deep record cannot be written, no snapshot is left.
TEST(DeepRecordFile, ThatCannotBeWrittenLeavesNoSnapshot) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.platform.failWritesAfter[".deep"] = 10;
  testing::RecordingHost host;
  IoError error =
      ExpectIoError([&] { TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\", IgnoreRules(), {true}); });
  EXPECT_TRUE(error.Path().ends_with(".txt.deep")) << error.Path();
  EXPECT_TRUE(std::filesystem::is_empty(scene.work.Path() + "/Snapshots"));
}

// The deep record of the snapshot itself, of the right length, whose bytes were altered since:
// one digit of a file's change time, so that the record reads as well as before.
INSTANTIATE_TEST_SUITE_P(
    Altered, MismatchTest,
    ::testing::Values(Mismatch{"SameLengthOtherBytes",
                               [](DriveScene& scene) {
                                 std::string deep = TakeDeepSnapshotOfC(scene);
                                 std::string path = HostOf(scene, DeepRecordPathOf(deep));
                                 std::string bytes = testing::ReadBytes(path);
                                 std::size_t digit = bytes.find("C:\\a.txt\t") + 9;
                                 bytes[digit] = bytes[digit] == '1' ? '2' : '1';
                                 std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
                                 return deep;
                               },
                               "not the deep record of the snapshot "}),
    testing::LabelName());

// Bytes that could not be read when the snapshot was taken, and cannot be read now, were
// compared neither time: however alike the two failures, the file is never passed over as
// unchanged, and the report names it.
class UnreadBothTimesTest : public ::testing::TestWithParam<int> {};

TEST_P(UnreadBothTimesTest, IsNeverPassedAsUnchanged) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.Put("b.txt", "b");
  scene.platform.failingReads["C:\\a.txt"] = GetParam();
  std::string snapshot = TakeDeepSnapshot(scene, DigestKind::kSha256).path;
  ASSERT_EQ(RecordedContents(scene, snapshot, "a.txt"), "sha256:!" + std::string(std::strerror(GetParam())));

  Lines report = scene.ReportOf(scene.Find(snapshot));
  EXPECT_NE(report, scene.NoChanges(snapshot));
  EXPECT_NE(std::find(report.begin(), report.end(), "C:\\a.txt"), report.end()) << ::testing::PrintToString(report);
  EXPECT_EQ(std::find(report.begin(), report.end(), "C:\\b.txt"), report.end());
}

INSTANTIATE_TEST_SUITE_P(Errors, UnreadBothTimesTest, ::testing::Values(EIO, EACCES),
                         [](const auto& info) { return std::string(info.param == EIO ? "EIO" : "EACCES"); });

}  // namespace
}  // namespace driftmark
