// The walks read folders ahead on threads of their own (the test platform always lets them,
// as a real one does when the disk is read): what those threads find reaches the walk in the
// walk's own order, whatever happens to the folders meanwhile.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "scan/snapshot_walk.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"

namespace driftmark {
namespace {

using testing::DriveScene;
using testing::Lines;
using testing::RecordingHost;
namespace fs = std::filesystem;

// Acts when the walk enters a folder, on the walk's own thread.
class EnteringHost : public RecordingHost {
 public:
  void ShowStatus(const std::string& text) override {
    RecordingHost::ShowStatus(text);
    if (onStatus) onStatus(text);
  }
  std::function<void(const std::string&)> onStatus;
};

constexpr char kScanning[] = "Currently scanning: C:\\";
const std::vector<std::string> kTopFolders = {"a", "b", "c", "d"};

// Four folders of two levels, each with files.
void MakeTree(DriveScene& scene) {
  for (const std::string& top : kTopFolders) {
    scene.Put(top + "/top.txt", "1");
    scene.Put(top + "/sub/deep.txt", "22");
    scene.Put(top + "/sub/deeper/deepest.txt", "333");
  }
}

// The top folder that a status names, or nothing for the root and the other texts.
std::string TopFolderOf(const std::string& status) {
  if (status.rfind(kScanning, 0) != 0 || status.size() == std::strlen(kScanning)) return "";
  std::string rest = status.substr(std::strlen(kScanning));
  return rest.substr(0, rest.find('\\'));
}

SnapshotOutcome Snapshot(DriveScene& scene, RecordingHost& host) {
  return TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\");
}

// Once the walk has entered its first folder and the threads have had time to read the
// others, those are removed and renamed: the snapshot records them as they were read, whole,
// and the next comparison finds exactly that change.
TEST(ReadAhead, FoldersRemovedOrRenamedWhileReadAheadAreRecordedAsRead) {
  DriveScene scene;
  MakeTree(scene);
  RecordingHost plainHost;
  Lines before = scene.LinesOf(Snapshot(scene, plainHost).path);

  EnteringHost host;
  std::string first;
  std::vector<std::string> others;
  host.onStatus = [&](const std::string& status) {
    std::string top = TopFolderOf(status);
    if (top.empty() || !first.empty()) return;
    first = top;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const std::string& other : kTopFolders)
      if (other != first) others.push_back(other);
    fs::remove_all(scene.drive.Path() + "/" + others[0]);
    fs::rename(scene.drive.Path() + "/" + others[1], scene.drive.Path() + "/" + others[1] + "2");
  };
  SnapshotOutcome snapshot = Snapshot(scene, host);
  ASSERT_EQ(others.size(), 3u);

  Lines during = scene.LinesOf(snapshot.path);
  EXPECT_EQ(Lines(during.begin() + 1, during.end()), Lines(before.begin() + 1, before.end()));
  EXPECT_EQ(snapshot.counts.folders, 13);
  EXPECT_EQ(snapshot.counts.files, 12);
  FindChangesOutcome changes = scene.Find(snapshot.path);
  EXPECT_EQ(changes.counts.newEntries, 6) << others[1] << "2 and what it holds";
  EXPECT_EQ(changes.counts.modifiedEntries, 0);
  EXPECT_EQ(changes.counts.deletedEntries, 12) << others[0] << " and " << others[1] << ", and what they held";
}

// A cancel while the threads read ahead ends the walk as before: the folder being walked is
// finished, the next one entered, and no other; no snapshot is left, and the next one is
// whole.
TEST(ReadAhead, ACancelWhileThreadsReadAheadEndsTheWalkAtOnce) {
  DriveScene scene;
  MakeTree(scene);
  EnteringHost host;
  int enteredSinceCancel = -1;
  host.onStatus = [&](const std::string& status) {
    if (TopFolderOf(status).empty()) return;
    if (enteredSinceCancel >= 0) ++enteredSinceCancel;
    if (enteredSinceCancel < 0) {
      host.escapeDown = true;
      enteredSinceCancel = 0;
    }
  };
  SnapshotOutcome cancelled = Snapshot(scene, host);
  EXPECT_TRUE(cancelled.counts.cancelled);
  EXPECT_EQ(enteredSinceCancel, 1);
  EXPECT_EQ(host.statuses.back(), "Aborted scanning: C:\\");
  EXPECT_EQ(testing::ListingOrder(scene.work.Path() + "/Snapshots"), Lines{});

  RecordingHost plainHost;
  SnapshotOutcome whole = Snapshot(scene, plainHost);
  EXPECT_FALSE(whole.counts.cancelled);
  EXPECT_EQ(whole.counts.files, 12);
}

struct ThrowingCase {
  const char* label;
  int threads;
};

class ThrowingLookupTest : public ::testing::TestWithParam<ThrowingCase> {};

// A look-up that throws, in a thread of the read-ahead or in the walk's own, ends the walk
// with that error, naming the file, and leaves no snapshot.
TEST_P(ThrowingLookupTest, EndsTheWalkWithTheErrorNamingTheFile) {
  DriveScene scene;
  MakeTree(scene);
  scene.platform.folderReadThreads = GetParam().threads;
  scene.platform.throwingLookups = {"C:\\c\\sub\\deep.txt"};
  RecordingHost host;
  IoError error = testing::ExpectIoError([&] { Snapshot(scene, host); });
  EXPECT_EQ(error.Path(), "C:\\c\\sub\\deep.txt");
  EXPECT_EQ(error.Reason(), std::strerror(EIO));
  EXPECT_EQ(testing::ListingOrder(scene.work.Path() + "/Snapshots"), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Walks, ThrowingLookupTest,
                         ::testing::Values(ThrowingCase{"ReadAhead", 8}, ThrowingCase{"WalkAlone", 0}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace driftmark
