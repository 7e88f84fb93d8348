// The walks read folders ahead on threads of their own (the test platform always lets them,
// as a real one does when the disk is read): what those threads find reaches the walk in the
// walk's own order, whatever happens to the folders meanwhile.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "scan/snapshot_walk.h"
#include "snapshot/deep_record.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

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

// The parts of a scan that start threads of their own: the read-ahead of the walk's folders,
// and the digests of a deep record with the files' contents.
enum class ThreadUser { kReadAhead, kDigests };

// A snapshot whose threads are the user's: no folder is read ahead for the digests.
SnapshotOutcome SnapshotWith(DriveScene& scene, RecordingHost& host, ThreadUser user, int folderReadThreads) {
  bool digests = user == ThreadUser::kDigests;
  scene.platform.folderReadThreads = digests ? 0 : folderReadThreads;
  DeepRequest deep = digests ? DeepRequest{true, DigestKind::kXxh3} : DeepRequest{};
  return TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\", IgnoreRules(), deep);
}

// The lines of a snapshot but its first (the bytes used, which the snapshots themselves
// change), and those of its deep record where it has one.
Lines WrittenLines(DriveScene& scene, const std::string& snapshot) {
  Lines lines = scene.LinesOf(snapshot);
  lines.erase(lines.begin());
  std::optional<std::string> deep = scene.platform.HostPath(DeepRecordPathOf(snapshot));
  if (!fs::exists(*deep)) return lines;
  Lines deepLines = scene.LinesOf(DeepRecordPathOf(snapshot));
  lines.insert(lines.end(), deepLines.begin(), deepLines.end());
  return lines;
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

// Holds the folders that the read-ahead's threads open, or the files whose bytes the digests'
// threads read, as a disk that does not answer holds the call, until released. The walk's own
// thread opens its folders only once a thread is held, so that the folders it enters next are
// those held.
class HungDisk {
 public:
  HungDisk(testing::TestPlatform& platform, ThreadUser user) {
    if (user == ThreadUser::kReadAhead) platform.beforeOpen = [this](const std::string&) { Open(); };
    else platform.duringRead = [this](const std::string&) { Open(); };
  }
  // The threads it held leave it once released: it is theirs until they have.
  ~HungDisk() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return inside_ == 0; });
  }

  void WalkOn(std::thread::id walkThread) {
    std::lock_guard lock(mutex_);
    walkThread_ = walkThread;
  }
  bool Holding() {
    std::lock_guard lock(mutex_);
    return held_ > 0;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  void Open() {
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == walkThread_) {
      changed_.wait_for(lock, std::chrono::seconds(5), [this] { return held_ > 0; });
      return;
    }
    ++held_;
    ++inside_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    --inside_;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread::id walkThread_;
  int held_ = 0;    // ever
  int inside_ = 0;  // now
  bool released_ = false;
};

std::size_t ThreadsOfProcess() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

struct HungCase {
  const char* label;
  ThreadUser user;
  int openError;  // of the folders that the walk opens itself; 0: none
  int filesEach;  // in each top folder
};

class HungDiskTest : public ::testing::TestWithParam<HungCase> {};

// A thread hangs on a disk that does not answer, opening a folder read ahead or reading a
// file's bytes, while the walk waits for it: for the folder it reads (or, short of
// descriptors, for the reads to drain), for the digests of the files it listed, or for room
// for the lines of more. Stop ends the walk at once, as cancelled, and the thread ends by
// itself once the disk answers.
TEST_P(HungDiskTest, StopEndsTheWalkWhileAThreadHangsOnTheDisk) {
  DriveScene scene;
  // Folders of files alone: the folder that the walk enters after the first is the one that
  // the read-ahead's thread holds.
  for (const std::string& top : kTopFolders) {
    for (int file = 0; file < GetParam().filesEach; ++file) scene.Put(top + "/" + std::to_string(file) + ".txt", "1");
    if (GetParam().openError != 0) scene.platform.failingOpens["C:\\" + top + "\\"] = GetParam().openError;
  }
  HungDisk disk(scene.platform, GetParam().user);
  RecordingHost host;
  host.onPump = [&] {
    if (disk.Holding()) host.stopRequested = true;
  };
  // A thread started first: a sanitizer's runtime starts one of its own at the first.
  std::thread([] {}).join();
  std::size_t threadsBefore = ThreadsOfProcess();
  std::future<SnapshotOutcome> walk = std::async(std::launch::async, [&] {
    disk.WalkOn(std::this_thread::get_id());
    return SnapshotWith(scene, host, GetParam().user, 1);
  });
  bool ended = walk.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  disk.Release();
  ASSERT_TRUE(ended) << "the walk waited for the disk, deaf to Stop";
  SnapshotOutcome outcome = walk.get();
  EXPECT_TRUE(outcome.counts.cancelled);
  EXPECT_EQ(host.statuses.back(), "Aborted scanning: C:\\");
  EXPECT_EQ(testing::ListingOrder(scene.work.Path() + "/Snapshots"), Lines{});

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ThreadsOfProcess() > threadsBefore && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ThreadsOfProcess(), threadsBefore) << "the thread did not end once the disk answered";
}

INSTANTIATE_TEST_SUITE_P(Waits, HungDiskTest,
                         ::testing::Values(HungCase{"ReadAheadForAFolder", ThreadUser::kReadAhead, 0, 2},
                                           HungCase{"ReadAheadForTheReadsToDrain", ThreadUser::kReadAhead, EMFILE, 2},
                                           HungCase{"DigestsOfAFewFiles", ThreadUser::kDigests, 0, 2},
                                           // More lines than may wait for their digests.
                                           HungCase{"DigestsOfManyFiles", ThreadUser::kDigests, 0, 200}),
                         [](const auto& info) { return std::string(info.param.label); });

struct StartableCase {
  const char* label;
  ThreadUser user;
  int threads;
};

class ThreadsNotGivenTest : public ::testing::TestWithParam<StartableCase> {};

// The system gives fewer threads than asked for, or none: the walk reads or digests what they
// would have itself, and the snapshot and its deep record are those taken without a shortage
// (no folder read ahead, every digest thread given).
TEST_P(ThreadsNotGivenTest, TheWalkGoesOnWithThoseItGets) {
  DriveScene scene;
  MakeTree(scene);
  RecordingHost plainHost;
  Lines expected = WrittenLines(scene, SnapshotWith(scene, plainHost, GetParam().user, 0).path);

  scene.platform.threadsToStart = GetParam().threads;
  RecordingHost host;
  SnapshotOutcome outcome = SnapshotWith(scene, host, GetParam().user, 8);
  EXPECT_FALSE(outcome.counts.cancelled);
  ASSERT_FALSE(outcome.path.empty());
  EXPECT_EQ(WrittenLines(scene, outcome.path), expected);
  EXPECT_EQ(outcome.counts.files, 12);
  EXPECT_EQ(outcome.contentsNotRead, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadsNotGivenTest,
                         ::testing::Values(StartableCase{"ReadAheadGivenNone", ThreadUser::kReadAhead, 0},
                                           StartableCase{"ReadAheadGivenOne", ThreadUser::kReadAhead, 1},
                                           StartableCase{"ReadAheadGivenThreeOfEight", ThreadUser::kReadAhead, 3},
                                           StartableCase{"DigestsGivenNone", ThreadUser::kDigests, 0},
                                           StartableCase{"DigestsGivenOne", ThreadUser::kDigests, 1},
                                           StartableCase{"DigestsGivenThree", ThreadUser::kDigests, 3}),
                         [](const auto& info) { return std::string(info.param.label); });

struct MachineCase {
  const char* label;
  ThreadUser user;
  int cpus;            // in the process's affinity
  bool readsFromDisk;  // whether the walk's own reads wait for the disk
  int threads;         // started
};

class MachineThreadsTest : public ::testing::TestWithParam<MachineCase> {};

// The threads a scan starts are what the machine offers: the read-ahead one for each CPU on a
// warm tree (none on one CPU), every one allowed (8) once the walk waits for the disk; the
// digests one for each CPU, two at least. The snapshot and its deep record are those of the
// walk alone, whichever threads ran.
TEST_P(MachineThreadsTest, StartsTheThreadsThatHelp) {
  DriveScene scene;
  MakeTree(scene);
  RecordingHost plainHost;
  Lines expected = WrittenLines(scene, SnapshotWith(scene, plainHost, GetParam().user, 0).path);

  scene.platform.usableCpus = GetParam().cpus;
  scene.platform.readsFromDisk = GetParam().readsFromDisk;
  scene.platform.threadsStarted = 0;
  RecordingHost host;
  SnapshotOutcome outcome = SnapshotWith(scene, host, GetParam().user, 8);
  EXPECT_EQ(scene.platform.threadsStarted, GetParam().threads);
  ASSERT_FALSE(outcome.path.empty());
  EXPECT_EQ(WrittenLines(scene, outcome.path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, MachineThreadsTest,
    ::testing::Values(MachineCase{"ReadAheadWarmOnOneCpu", ThreadUser::kReadAhead, 1, false, 0},
                      MachineCase{"ReadAheadWarmOnTwoCpus", ThreadUser::kReadAhead, 2, false, 2},
                      MachineCase{"ReadAheadWarmOnFourCpus", ThreadUser::kReadAhead, 4, false, 4},
                      MachineCase{"ReadAheadWarmOnSixteenCpus", ThreadUser::kReadAhead, 16, false, 8},
                      MachineCase{"ReadAheadFromDiskOnOneCpu", ThreadUser::kReadAhead, 1, true, 8},
                      MachineCase{"ReadAheadFromDiskOnFourCpus", ThreadUser::kReadAhead, 4, true, 8},
                      MachineCase{"DigestsOnOneCpu", ThreadUser::kDigests, 1, false, 2},
                      MachineCase{"DigestsOnTwelveCpus", ThreadUser::kDigests, 12, false, 12}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace driftmark
