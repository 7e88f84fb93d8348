// A snapshot's files are named one after the other: a kill between two of them must leave
// either a whole snapshot, record and deep record included, or nothing that a later run takes
// for the newest snapshot. A child process takes a deep snapshot and is killed (SIGKILL) just
// after the first, second or third file has its name; the next `changes` then compares with
// the newest whole snapshot, never stopped by what the kill left.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "platform/program_path.h"
#include "scan/snapshot_walk.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_record.h"
#include "support/recording_host.h"

namespace driftmark::testing {
namespace {

constexpr const char* kEarlier = "Snap Of C on 1962003, 143005.txt";
constexpr const char* kKilled = "Snap Of C on 1962003, 143105.txt";

class KilledNamingTest : public CliTest {
 protected:
  KilledNamingTest() {
    scene.Put("a.txt", "alpha");
    scene.Put("sub/b.txt", "beta");
    EXPECT_EQ(Cli({"snapshot", "C:", "--deep"}).status, 0);
    scene.platform.now.minute = 31;
  }

  // Takes a deep snapshot in a child process that is killed once the given number of files
  // have their names; false where the child ended otherwise.
  bool SnapshotKilledAfterNaming(int filesNamed) {
    pid_t child = fork();
    if (child == 0) {
      int named = 0;
      scene.platform.afterNaming = [&](const std::string&) {
        if (++named == filesNamed) raise(SIGKILL);
      };
      RecordingHost host;
      TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\", IgnoreRules(), DeepRequest{true});
      _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
};

TEST_F(KilledNamingTest, WhateverAKillLeavesTheNextComparisonTakesAWholeSnapshot) {
  struct Step {
    int filesNamed;
    std::string compared;  // the snapshot that the next run compares with
  };
  for (const Step& step : {Step{1, kEarlier}, Step{2, kEarlier}, Step{3, kKilled}}) {
    for (const std::string& name : FilesIn("Snapshots"))
      if (name.starts_with(kKilled)) std::filesystem::remove(scene.work.Path() + "/Snapshots/" + name);
    ASSERT_TRUE(SnapshotKilledAfterNaming(step.filesNamed)) << step.filesNamed << " named";
    CliRun run = Cli({"changes", "C:", "-o", "-"});
    EXPECT_EQ(run.status, 0) << step.filesNamed << " named: " << run.err;
    EXPECT_EQ(LinesOfText(run.out).at(1), scene.Header("D:\\Snapshots\\" + step.compared).at(1))
        << step.filesNamed << " named";
    EXPECT_EQ(run.err, "") << step.filesNamed << " named";
  }
}

// A name taken while the files are named (another run, a copy made by hand) is never replaced:
// all three move on to the next number together, and the other file stays as it was.
TEST_F(KilledNamingTest, ANameTakenWhileTheFilesAreNamedMovesThemAllToTheNextNumber) {
  std::string other = scene.work.Path() + "/Snapshots/" + kKilled;
  scene.platform.afterNaming = [&](const std::string&) {
    if (!std::filesystem::exists(other)) scene.work.WriteFile(std::string("Snapshots/") + kKilled, "another");
  };
  RecordingHost host;
  std::string taken =
      TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\", IgnoreRules(), DeepRequest{true}).path;
  scene.platform.afterNaming = nullptr;
  EXPECT_EQ(taken, "D:\\Snapshots\\Snap Of C on 1962003, 143105 (2).txt");
  EXPECT_EQ(ReadBytes(other), "another");
  std::vector<std::string> expected{kEarlier, std::string(kEarlier) + ".deep", std::string(kEarlier) + ".record",
                                    kKilled, NameOf(taken), NameOf(taken) + ".deep", NameOf(taken) + ".record"};
  std::vector<std::string> names = FilesIn("Snapshots");
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  CliRun run = Cli({"changes", "C:", "--snapshot", Host(taken)});
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace driftmark::testing
