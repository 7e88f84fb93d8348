// A moving disk does not corrupt the result: while both walks run, another thread creates,
// writes, renames and removes files and folders. Nothing crashes, every file of the snapshot
// has its details line, and every change reported is one that the thread made.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "scan/snapshot_walk.h"
#include "support/drive_scene.h"

namespace driftmark {
namespace {

using testing::DriveScene;
using testing::Lines;
using testing::RecordingHost;
namespace fs = std::filesystem;

// Changes the folder churn\ of drive C: (and one file of the root) from a thread of its own,
// round after round until stopped, and remembers every program path it touched: files by
// their path, folders with their trailing backslash.
class Churn {
 public:
  explicit Churn(const std::string& driveHost) : host_(driveHost) { fs::create_directory(host_ + "/churn"); }
  ~Churn() { Stop(); }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Rounds() const { return rounds_; }

  // Whether a path is one the thread touched, or lies in a folder that it touched.
  bool Touched(const std::string& path) const {
    for (const std::string& touched : touched_)
      if (path == touched || (touched.back() == '\\' && path.rfind(touched, 0) == 0)) return true;
    return false;
  }

 private:
  static constexpr int kMaxRounds = 1000000;

  void Run() {
    for (int round = 0; !stop_ && round < kMaxRounds; ++round) {
      std::string n = std::to_string(round);
      std::string before = std::to_string(round - 1);
      std::string older = std::to_string(round - 2);
      Write("churn/f" + n + ".txt", "new file");
      Rename("churn/f" + before + ".txt", "churn/r" + before + ".txt");
      Remove("churn/r" + older + ".txt");
      MakeFolder("churn/d" + n);
      Write("churn/d" + n + "/inside.txt", "in a new folder");
      Rename("churn/d" + before, "churn/e" + before, true);
      Remove("churn/e" + older, true);
      Write("grows.txt", std::string(static_cast<std::size_t>(round % 100), 'g'));
      rounds_ = round + 1;
    }
  }

  std::string Touch(const std::string& relative, bool folder) {
    std::string path = "C:\\" + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    touched_.insert(folder ? path + "\\" : path);
    return host_ + "/" + relative;
  }
  void Write(const std::string& relative, const std::string& content) {
    std::ofstream(Touch(relative, false), std::ios::binary | std::ios::trunc) << content;
  }
  void MakeFolder(const std::string& relative) {
    std::error_code ignored;
    fs::create_directory(Touch(relative, true), ignored);
  }
  void Rename(const std::string& from, const std::string& to, bool folder = false) {
    std::error_code ignored;
    fs::rename(Touch(from, folder), Touch(to, folder), ignored);
  }
  void Remove(const std::string& relative, bool folder = false) {
    std::error_code ignored;
    fs::remove_all(Touch(relative, folder), ignored);
  }

  std::string host_;
  std::set<std::string> touched_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> rounds_ = 0;
  std::thread thread_;
};

// Gives the other thread time to act between the listing and the look-up of every tenth
// entry, so that the walks and the changes interleave.
void SlowDown(testing::TestPlatform& platform) {
  platform.beforeLookup = [entries = 0](const std::string&) mutable {
    if (++entries % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  };
}

// The snapshot's lines in their frame: used bytes, an empty line, then folders and files,
// each "File: " line followed by its details line.
void ExpectWellFormed(const Lines& snapshot) {
  ASSERT_GE(snapshot.size(), 3u);
  EXPECT_EQ(snapshot[1], "");
  EXPECT_EQ(snapshot[2], "Directory: C:\\");
  for (std::size_t i = 3; i < snapshot.size(); ++i) {
    const std::string& line = snapshot[i];
    if (line.rfind("File: ", 0) == 0) {
      ASSERT_LT(i + 1, snapshot.size()) << line << " ends the snapshot";
      EXPECT_EQ(snapshot[i + 1].rfind("FS: ", 0), 0u) << line << " is followed by " << snapshot[i + 1];
      ++i;
    } else if (line.rfind("Directory: ", 0) == 0) {
      EXPECT_EQ(line.back(), '\\') << line;
      EXPECT_EQ(snapshot[i - 1], "") << line;
    } else {
      EXPECT_EQ(line, "") << "line " << i + 1;
    }
  }
}

// Every path line of the report names something the thread touched, and every file entry
// has its detail lines; so does every folder of the closing parts (one moved or removed
// while it was walked), its reason.
void ExpectOnlyTouchedPaths(const Lines& report, const Churn& churn) {
  bool closingParts = false;
  for (std::size_t i = 3; i < report.size(); ++i) {
    const std::string& line = report[i];
    if (line == "Folders Not Read Fully" || line == "Folders Not Checked") closingParts = true;
    if (line.rfind("C:\\", 0) != 0) continue;
    EXPECT_TRUE(churn.Touched(line)) << line << " is reported, but nothing changed it";
    ASSERT_LT(i + 1, report.size());
    if (line.back() == '\\' && !closingParts) EXPECT_EQ(report[i + 1], "") << line;
    else EXPECT_EQ(report[i + 1].rfind(std::string(20, ' '), 0), 0u) << line;
  }
}

TEST(MovingDisk, ChangesDuringBothWalksAreReportedOnlyAsWhatHappened) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    DriveScene scene;
    for (int folder = 0; folder < 40; ++folder)
      for (int file = 0; file < 50; ++file)
        scene.Put("stable/" + std::to_string(folder) + "/" + std::to_string(file) + ".txt", "stable");
    SlowDown(scene.platform);
    Churn churn(scene.drive.Path());
    churn.Start();

    RecordingHost snapshotHost;
    int roundsBefore = churn.Rounds();
    SnapshotOutcome snapshot = TakeSnapshot(scene.platform, snapshotHost, "C:\\", "D:\\Snapshots\\");
    int roundsDuringSnapshot = churn.Rounds() - roundsBefore;
    roundsBefore = churn.Rounds();
    FindChangesOutcome outcome = scene.Find(snapshot.path);
    int roundsDuringComparison = churn.Rounds() - roundsBefore;
    churn.Stop();

    EXPECT_GT(roundsDuringSnapshot, 0);
    EXPECT_GT(roundsDuringComparison, 0);
    ExpectWellFormed(scene.LinesOf(snapshot.path));
    for (const UnreadFolder& folder : snapshot.counts.unreadFolders)
      EXPECT_TRUE(churn.Touched(folder.path)) << folder.path << " was not read, but nothing changed it";
    ExpectOnlyTouchedPaths(scene.ReportOf(outcome), churn);
  }
}

}  // namespace
}  // namespace driftmark
