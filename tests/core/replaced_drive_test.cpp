// A disk mounted in a drive's place after the check before a scan: the scan opens the drive's
// root and finds it on another device than the drive listed, and stops as the check would
// have, instead of recording the other disk's files under the drive's letter.
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "scan/snapshot_walk.h"
#include "snapshot/snapshot_record.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"
#include "support/placed_machine.h"
#include "support/scratch_mount.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::ExpectIoError;
using testing::Lines;

// Both the staged and the real replacement compare the error's reason with this whole text, so a
// change of the message's wording has to be made here too.
constexpr char kReplaced[] = "another file system is mounted there now";

// One way to start a scan of drive C:. The function gets the fixture's scene and the path of the
// snapshot taken before, which a plain snapshot ignores and a comparison reads.
struct ScanCase {
  const char* label;
  std::function<void(DriveScene& scene, const std::string& snapshot)> scan;
};

// The snapshot is taken while the drive still lists its own device, so each test starts with
// something to compare against and changes the listed device only afterwards.
class ReplacedDriveTest : public ::testing::TestWithParam<ScanCase> {
 protected:
  ReplacedDriveTest() {
    scene.Put("a.txt", "a");
    scene.Put("sub/b.txt", "b");
    snapshot = scene.TakeSnapshotOfC();
    // The opened folder is a temporary that lives to the end of this statement, long enough for
    // its device to be asked for. Where no device is told, rootDevice stays empty and the tests
    // fail on it themselves, as a constructor cannot use ASSERT.
    std::optional<std::string> device = scene.platform.DeviceOf(**scene.platform.OpenFolder("C:\\"));
    if (device) rootDevice = *device;
  }

  DriveScene scene;
  std::string snapshot;
  std::string rootDevice;  // the device the test folder of drive C: lies on
};

// Only the listed device is altered and the folder stays as it was, so the scan sees a mismatch
// between what it opens and what the drive lists.
TEST_P(ReplacedDriveTest, AnotherDeviceAtTheRootStopsTheScanNamingTheDrive) {
  ASSERT_FALSE(rootDevice.empty()) << "the system tells no mount of an open folder";
  // If the folder really lay on 0:0, the device set next would match it and the scan would rightly
  // go on.
  ASSERT_NE(rootDevice, "0:0");
  scene.platform.SetDevice('C', "0:0");
  IoError error = ExpectIoError([&] { GetParam().scan(scene, snapshot); });
  EXPECT_EQ(error.Path(), "C:\\ (" + scene.drive.Path() + ")");
  EXPECT_EQ(error.Reason(), kReplaced);
  EXPECT_EQ(testing::ListingOrder(scene.work.Path() + "/Snapshots"),
            (Lines{snapshot.substr(13), RecordPathOf(snapshot.substr(13))}))
      << "the snapshot taken before and its record, alone";
  EXPECT_FALSE(scene.platform.FileExists("D:\\Reports\\Changes Of C on 1962003, 143005.txt"));
}

// The counterpart of the test above: with the true device listed every scan must pass, so the
// error there comes from the mismatch and not from setting a device.
TEST_P(ReplacedDriveTest, TheDeviceListedScansAsEver) {
  ASSERT_FALSE(rootDevice.empty()) << "the system tells no mount of an open folder";
  scene.platform.SetDevice('C', rootDevice);
  EXPECT_NO_THROW(GetParam().scan(scene, snapshot));
}

INSTANTIATE_TEST_SUITE_P(
    Scans, ReplacedDriveTest,
    ::testing::Values(ScanCase{"TakeSnapshot",
                               [](DriveScene& scene, const std::string&) {
                                 std::string taken = scene.TakeSnapshotOfC();
                                 // Reached only when the scan did not throw; an empty path means
                                 // there is no file to delete.
                                 if (!taken.empty()) {
                                   EXPECT_TRUE(static_cast<bool>(scene.platform.DeleteFile(taken)));
                                 }
                               }},
                      ScanCase{"FindChangesWithNewFiles",
                               [](DriveScene& scene, const std::string& snapshot) {
                                 FindChangesOutcome outcome = scene.Find(snapshot);
                                 if (!outcome.reportPath.empty()) {
                                   EXPECT_TRUE(static_cast<bool>(scene.platform.DeleteFile(outcome.reportPath)));
                                 }
                               }},
                      ScanCase{"FindChangesWithoutNewFiles",
                               [](DriveScene& scene, const std::string& snapshot) {
                                 // Leaving new files out must not leave out the look at the root's
                                 // device.
                                 FindChangesOutcome outcome = scene.Find(
                                     snapshot, {.wantNew = false, .wantModified = true, .wantDeleted = true});
                                 if (!outcome.reportPath.empty()) {
                                   EXPECT_TRUE(static_cast<bool>(scene.platform.DeleteFile(outcome.reportPath)));
                                 }
                               }}),
    [](const auto& info) { return std::string(info.param.label); });

// The same on real disks: one checked, then another mounted over it before the walk.
TEST(ReplacedLoopDisk, ADiskMountedOverTheCheckedOneIsNotWalked) {
  // Declared before both mounts and so destroyed after them: the second mount goes first, then the
  // one beneath it, then the folder that holds their images.
  testing::TempFolder place;
  std::string target = place.MakeFolder("disk");
  testing::PlacedMachine platform;
  platform.executableFolder = place.MakeFolder("build");
  platform.mountsWithin = place.Path();
  testing::ScratchMount first =
      testing::ScratchMount::LoopDisk(place.Path() + "/first.img", target, "5d1c6e2a-0000-4000-8000-000000000011");
  if (!first.Mounted()) GTEST_SKIP() << first.Error();
  // A copy, so that the drive as it was listed with the first disk stays at hand after the second
  // is mounted.
  std::optional<Drive> drive;
  for (const Drive& listed : platform.Drives())
    if (listed.mountPoint == target) drive = listed;
  ASSERT_TRUE(drive) << "the mounted disk is not listed";
  // The folder lies beside the mount point, not in it, so the second disk does not cover it.
  std::optional<std::string> snapshots = platform.ProgramPath(place.MakeFolder("Snapshots"));
  if (!snapshots) GTEST_SKIP() << "the test's folder lies on no drive";
  testing::RecordingHost host;
  SnapshotOutcome checked = TakeSnapshot(platform, host, drive->Root(), *snapshots + "\\");
  EXPECT_FALSE(checked.path.empty()) << "the disk listed is walked";

  // The order matters: this check must pass while the first disk is still in place, and only then
  // may the second cover it. The walk below is then the one left to notice the change.
  platform.CheckDriveForScan(drive->Root());
  testing::ScratchMount second =
      testing::ScratchMount::LoopDisk(place.Path() + "/second.img", target, "5d1c6e2a-0000-4000-8000-000000000012");
  // The first mount has succeeded by now, so a failure here fails the test instead of skipping it.
  ASSERT_TRUE(second.Mounted()) << second.Error();
  IoError error = ExpectIoError([&] { TakeSnapshot(platform, host, drive->Root(), *snapshots + "\\"); });
  EXPECT_EQ(error.Path(), drive->Root() + " (" + target + ")");
  EXPECT_EQ(error.Reason(), kReplaced);
}

}  // namespace
}  // namespace driftmark
