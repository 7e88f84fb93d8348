// A snapshot is whole under its name or not there at all. The window, in a process of its own,
// takes a snapshot of 30,000 files and is killed (SIGKILL) or stopped (SIGTERM) at points in
// the walk and around its end: Snapshots then holds only snapshots that are byte for byte the
// one taken undisturbed, and after SIGTERM nothing else. Where new files wait under hidden
// names, a killed window's leftover goes at the next start.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_window.h"
#include "platform/text_file.h"
#include "scan/snapshot_walk.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark::testing {
namespace {

constexpr int kFolders = 300;
constexpr int kFilesPerFolder = 100;
constexpr long kEntries = kFolders + kFolders * kFilesPerFolder;  // what the walk looks up

// Where a run is stopped: at an entry of the walk, or a time after the action begins.
struct StopPoint {
  std::string label;
  long entry = 0;  // the entry to pause at; 0: none
  std::chrono::milliseconds delay{0};
};

std::vector<StopPoint> StopPoints() {
  std::vector<StopPoint> points;
  for (long entry : {1L, kEntries / 2, kEntries}) points.push_back({"at entry " + std::to_string(entry), entry, {}});
  // The walk and the writing take about 200 ms on an idle machine.
  for (int delay : {0, 40, 80, 120, 160, 200, 240, 400})
    points.push_back({std::to_string(delay) + " ms after the start", 0, std::chrono::milliseconds(delay)});
  return points;
}

class KilledScanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempFolder;
    for (int folder = 0; folder < kFolders; ++folder)
      for (int file = 0; file < kFilesPerFolder; ++file)
        tree_->WriteFile("folder " + std::to_string(folder) + "/file " + std::to_string(file) + ".txt", "x");
    TempFolder work;
    TestPlatform platform;
    platform.AddDrive('C', tree_->Path());
    platform.AddDrive('W', work.Path());
    platform.diskSpace["C:\\"] = {1000, 51000};  // as the child has it
    RecordingHost host;
    whole_ = new std::string(ReadBytes(*platform.HostPath(TakeSnapshot(platform, host, "C:\\", "W:\\Snapshots\\").path)));
  }

  static void TearDownTestSuite() {
    delete tree_;
    delete whole_;
  }

  // Starts a snapshot in a fresh working folder, sends the signal at the point, and waits for
  // the end. The names left in Snapshots.
  std::vector<std::string> RunStoppedAt(const StopPoint& point, int number, TempFolder& work,
                                        const std::vector<std::string>& options = {}) {
    std::vector<std::string> childOptions = options;
    if (point.entry > 0) childOptions.push_back("pause=" + std::to_string(point.entry));
    ChildWindow child(tree_->Path(), work.Path(), "snapshot", childOptions);
    EXPECT_TRUE(child.WaitForLine(point.entry > 0 ? "paused" : "ready")) << point.label;
    std::this_thread::sleep_for(point.delay);
    child.Signal(number);
    int status = child.WaitForExit();
    if (number == SIGKILL)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << point.label << ": wait status " << status;
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << point.label << ": wait status " << status;
    return ListingOrder(work.Path() + "/Snapshots");
  }

  // Every file under a snapshot's name is the whole snapshot, and has its record beside it
  // (named before it, a kill between the two leaves the record alone, which binds nothing).
  // The names of the snapshots and unfinished files.
  std::vector<std::string> ExpectWholeSnapshots(const std::vector<std::string>& names, const TempFolder& work,
                                                const StopPoint& point) {
    std::vector<std::string> snapshots;
    for (const std::string& name : names) {
      if (name.ends_with(".record")) continue;
      snapshots.push_back(name);
      if (!IsUnfinishedFileName(name)) {
        EXPECT_TRUE(ReadBytes(work.Path() + "/Snapshots/" + name) == *whole_) << point.label << ": " << name << " is not whole";
        EXPECT_NE(std::find(names.begin(), names.end(), name + ".record"), names.end())
            << point.label << ": " << name << " without its record";
      }
    }
    return snapshots;
  }

  static TempFolder* tree_;
  static std::string* whole_;
};

TempFolder* KilledScanTest::tree_ = nullptr;
std::string* KilledScanTest::whole_ = nullptr;

TEST_F(KilledScanTest, SigkillLeavesNoSnapshotThatIsNotWhole) {
  for (const StopPoint& point : StopPoints()) {
    TempFolder work;
    std::vector<std::string> names = ExpectWholeSnapshots(RunStoppedAt(point, SIGKILL, work), work, point);
    if (point.entry > 0) {
      EXPECT_EQ(names, std::vector<std::string>{}) << point.label;
    }
    EXPECT_LE(names.size(), 1u) << point.label;
  }
}

TEST_F(KilledScanTest, SigtermLeavesNothingButAWholeSnapshot) {
  for (const StopPoint& point : StopPoints()) {
    TempFolder work;
    std::vector<std::string> names = ExpectWholeSnapshots(RunStoppedAt(point, SIGTERM, work), work, point);
    for (const std::string& name : names) EXPECT_FALSE(IsUnfinishedFileName(name)) << point.label << ": " << name;
    if (point.entry > 0) {
      EXPECT_EQ(names, std::vector<std::string>{}) << point.label;
    }
    EXPECT_LE(names.size(), 1u) << point.label;
  }
}

TEST_F(KilledScanTest, AHiddenLeftoverOfAKilledWindowGoesAtTheNextStart) {
  TempFolder work;
  StopPoint midWalk{"in the middle of the walk", kEntries / 2, {}};
  std::vector<std::string> names = RunStoppedAt(midWalk, SIGKILL, work, {"hidden"});
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(IsUnfinishedFileName(names[0])) << names[0];

  ChildWindow next(tree_->Path(), work.Path(), "idle");
  ASSERT_TRUE(next.WaitForLine("ready"));
  EXPECT_EQ(ListingOrder(work.Path() + "/Snapshots"), std::vector<std::string>{});
  next.Signal(SIGTERM);
  next.WaitForExit();
}

}  // namespace
}  // namespace driftmark::testing
