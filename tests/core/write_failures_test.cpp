// A failure loses nothing and says what failed: a snapshot or report that cannot be written
// whole (a write error injected through the platform, or a disk that is really full) is
// removed, the error names it and the system's reason, snapshots that existed before are
// left as they were, and the next scan works.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "scan/snapshot_walk.h"
#include "snapshot/snapshot_record.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"
#include "support/scratch_mount.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::ExpectIoError;
using testing::Lines;
using testing::RecordingHost;
using testing::ScratchMount;

const char kSnapshotName[] = "Snap Of C on 1962003, 143005.txt";  // the test platform's clock
const char kNextSnapshotName[] = "Snap Of C on 1962003, 143005 (2).txt";
const LocalTime kEarlier{2003, 6, 19, 9, 0, 0, 0};

// The files of a folder of drive D:, each with its size and a hash of its bytes.
std::map<std::string, std::string> FilesIn(const DriveScene& scene, const std::string& folder) {
  std::map<std::string, std::string> files;
  std::string host = scene.work.Path() + "/" + folder;
  if (!std::filesystem::exists(host)) return files;
  for (const std::string& name : testing::ListingOrder(host)) {
    std::string bytes = testing::ReadBytes(host + "/" + name);
    files[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
  }
  return files;
}

// Takes a snapshot at another time of day, and one of the name that the next asks for.
void TakeEarlierSnapshots(DriveScene& scene) {
  LocalTime now = scene.platform.now;
  scene.platform.now = kEarlier;
  scene.TakeSnapshotOfC();
  scene.platform.now = now;
  scene.TakeSnapshotOfC();
}

// A snapshot of C: taken now fails, naming the file it was writing and a full disk.
void ExpectSnapshotFailsForLackOfSpace(DriveScene& scene) {
  RecordingHost host;
  IoError error = ExpectIoError([&] { TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\"); });
  EXPECT_EQ(error.Path(), std::string("D:\\Snapshots\\") + kSnapshotName);
  EXPECT_EQ(error.Reason(), std::strerror(ENOSPC));
}

// The earlier snapshots as they were, and the next one beside them under the next number,
// with its record.
void ExpectEarlierAndNext(const DriveScene& scene, std::map<std::string, std::string> earlier) {
  std::map<std::string, std::string> after = FilesIn(scene, "Snapshots");
  ASSERT_EQ(after.count(kNextSnapshotName), 1u);
  ASSERT_EQ(after.count(RecordPathOf(kNextSnapshotName)), 1u);
  after.erase(kNextSnapshotName);
  after.erase(RecordPathOf(kNextSnapshotName));
  EXPECT_EQ(after, earlier);
}

struct FailureCase {
  const char* label;
  std::size_t bytesBeforeFailure;  // of the file being written; kAllButTheLast: its size less one
};

constexpr std::size_t kAllButTheLast = static_cast<std::size_t>(-1);

class SnapshotWriteFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SnapshotWriteFailureTest, LeavesTheEarlierSnapshotsAsTheyWereAndTheNextScanWorks) {
  DriveScene scene;
  for (int i = 0; i < 12000; ++i) scene.Put("many/file number " + std::to_string(i) + ".txt", "x");
  TakeEarlierSnapshots(scene);
  std::map<std::string, std::string> before = FilesIn(scene, "Snapshots");
  ASSERT_EQ(before.size(), 4u) << "two snapshots and their records";
  std::size_t snapshotSize = std::filesystem::file_size(scene.work.Path() + "/Snapshots/" + kSnapshotName);
  ASSERT_GT(snapshotSize, std::size_t{1} << 20) << "large enough to be written in pieces";

  std::size_t budget = GetParam().bytesBeforeFailure;
  scene.platform.failWritesAfter["Snap Of C"] = budget == kAllButTheLast ? snapshotSize - 1 : budget;
  ExpectSnapshotFailsForLackOfSpace(scene);
  EXPECT_EQ(FilesIn(scene, "Snapshots"), before);

  scene.platform.failWritesAfter.clear();
  scene.Put("new.txt", "n");
  scene.TakeSnapshotOfC();
  ExpectEarlierAndNext(scene, before);
}

// Both or neither: a snapshot whose record cannot be written is removed with it.
TEST(RecordWriteFailureTest, LeavesNeitherTheSnapshotNorItsRecord) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  TakeEarlierSnapshots(scene);
  std::map<std::string, std::string> before = FilesIn(scene, "Snapshots");
  scene.platform.failWritesAfter[".record"] = 10;
  RecordingHost host;
  IoError error = ExpectIoError([&] { TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\"); });
  EXPECT_EQ(error.Path(), std::string("D:\\Snapshots\\") + RecordPathOf(kNextSnapshotName));
  EXPECT_EQ(error.Reason(), std::strerror(ENOSPC));
  EXPECT_EQ(FilesIn(scene, "Snapshots"), before);
}

// The record is written whole before the snapshot is named: where it cannot be, there is no
// snapshot to remove, even where nothing could be removed.
TEST(RecordWriteFailureTest, ASnapshotIsNotNamedBeforeItsRecordIsWhole) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.platform.failWritesAfter[".record"] = 10;
  scene.platform.failingDeletes = EROFS;
  RecordingHost host;
  IoError error = ExpectIoError([&] { TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\"); });
  std::string snapshot = std::string("D:\\Snapshots\\") + kSnapshotName;
  EXPECT_EQ(error.Path(), RecordPathOf(snapshot));
  EXPECT_EQ(error.Reason(), std::strerror(ENOSPC));
  EXPECT_EQ(FilesIn(scene, "Snapshots"), (std::map<std::string, std::string>{}));
}

INSTANTIATE_TEST_SUITE_P(Failures, SnapshotWriteFailureTest,
                         ::testing::Values(FailureCase{"at the first byte", 0}, FailureCase{"in the first lines", 10},
                                           FailureCase{"after the first megabyte", (1 << 20) + 100},
                                           FailureCase{"at the last byte", kAllButTheLast}),
                         testing::LabelName());

TEST(CancelledSnapshot, LeavesTheSnapshotOfItsNameAsItWas) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  TakeEarlierSnapshots(scene);
  std::map<std::string, std::string> before = FilesIn(scene, "Snapshots");
  scene.Put("b.txt", "b");
  RecordingHost host;
  host.escapeDown = true;
  EXPECT_TRUE(TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\").counts.cancelled);
  EXPECT_EQ(FilesIn(scene, "Snapshots"), before);
}

// Drive D: is a small disk of its own that the test fills for real.
class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
    scene.Put("a.txt", "a");
  }

  // Fills drive C: with files enough to make a snapshot or report larger than the disk.
  void Grow() {
    for (int i = 0; i < 3000; ++i) scene.Put("grown/file number " + std::to_string(i) + ".txt", "x");
  }
  void Shrink() { std::filesystem::remove_all(scene.drive.Path() + "/grown"); }

  DriveScene scene;
  ScratchMount disk = ScratchMount::SmallDisk(scene.work.Path(), 128 * 1024);
};

TEST_F(FullDiskTest, ASnapshotThatDoesNotFitIsRemovedAndTheNextOneWorks) {
  TakeEarlierSnapshots(scene);
  std::map<std::string, std::string> before = FilesIn(scene, "Snapshots");
  Grow();
  ExpectSnapshotFailsForLackOfSpace(scene);
  EXPECT_EQ(FilesIn(scene, "Snapshots"), before);
  Shrink();
  scene.Put("b.txt", "b");
  scene.TakeSnapshotOfC();
  ExpectEarlierAndNext(scene, before);
}

TEST_F(FullDiskTest, AReportThatDoesNotFitIsRemovedAndTheNextOneWorks) {
  std::string snapshot = scene.TakeSnapshotOfC();
  std::map<std::string, std::string> snapshots = FilesIn(scene, "Snapshots");
  Grow();
  IoError error = ExpectIoError([&] { scene.Find(snapshot); });
  EXPECT_EQ(error.Path(), "D:\\Reports\\Changes Of C on 1962003, 143005.txt");
  EXPECT_EQ(error.Reason(), std::strerror(ENOSPC));
  EXPECT_EQ(FilesIn(scene, "Reports"), (std::map<std::string, std::string>{}));
  EXPECT_EQ(FilesIn(scene, "Snapshots"), snapshots);
  Shrink();
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)), scene.NoChanges(snapshot));
}

// Writes to a file in the folder until its disk is full.
void FillTheDisk(const std::string& hostFolder) {
  int file = open((hostFolder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0) << std::strerror(errno);
  std::string block(64 * 1024, 'x');
  while (write(file, block.data(), block.size()) > 0) {
  }
  close(file);
}

// Drive D: is an ext4 disk whose image lies on a memory file system filled after the mount:
// every write lands in the page cache (ext4 allocates its blocks only when it flushes them),
// and the flush fails where the image cannot grow. A snapshot written whole but never flushed
// must not be given its name.
TEST(FlushFailure, ASnapshotWhoseFlushFailsIsNotNamedAndTheErrorSaysWhy) {
  DriveScene scene;
  testing::TempFolder backing;
  ScratchMount memory = ScratchMount::SmallDisk(backing.Path(), 16 << 20);
  if (!memory.Mounted()) GTEST_SKIP() << memory.Error();
  ScratchMount disk =
      ScratchMount::LoopDisk(backing.Path() + "/disk.img", scene.work.Path(), "5d1c6e2a-0000-4000-8000-0000000f5ec0", 64 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
  std::filesystem::create_directory(scene.work.Path() + "/Snapshots");
  ::sync();
  FillTheDisk(backing.Path());
  for (int i = 0; i < 200; ++i) scene.Put("file number " + std::to_string(i) + ".txt", "x");
  RecordingHost host;
  IoError error = ExpectIoError([&] { TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\"); });
  // The record is flushed and named before the snapshot: the first of the two that fails is told.
  std::string snapshot = std::string("D:\\Snapshots\\") + kSnapshotName;
  EXPECT_TRUE(error.Path() == snapshot || error.Path() == RecordPathOf(snapshot)) << error.Path();
  EXPECT_TRUE(error.Reason() == std::strerror(ENOSPC) || error.Reason() == std::strerror(EIO)) << error.Reason();
  EXPECT_EQ(testing::ListingOrder(scene.work.Path() + "/Snapshots"), std::vector<std::string>{});
}

}  // namespace
}  // namespace driftmark
