// SIGTERM, SIGINT and SIGHUP, once caught, are noted instead of ending the process, and a
// scan that runs then ends as Stop ends it. Each case runs in a child process of its own
// (a death test), since a caught signal stays noted for the life of the process.
#include "platform/stop_signals.h"

#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "scan/snapshot_walk.h"
#include "support/case_names.h"
#include "support/drive_scene.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::Lines;
using testing::RecordingHost;

// Ends the child: passed when no problem was found, else failed with the problem shown.
[[noreturn]] void ExitWith(const std::string& problem) {
  std::fputs(problem.c_str(), stderr);
  std::_Exit(problem.empty() ? 0 : 1);
}

bool PipeReadable() {
  struct pollfd watched {StopSignalDescriptor(), POLLIN, 0};
  return poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN);
}

struct SignalCase {
  const char* label;
  int number;
};

class StopSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(StopSignalTest, IsNotedOnceAndMakesThePipeReadable) {
  int number = GetParam().number;
  auto check = [number]() -> std::string {
    if (StopSignalDescriptor() != -1) return "a pipe before the signals were caught";
    if (!CatchStopSignals()) return "the signals could not be caught";
    if (ReceivedStopSignal() != 0 || PipeReadable()) return "a signal noted before any arrived";
    raise(number);
    if (ReceivedStopSignal() != number) return "the signal was not noted";
    if (!PipeReadable()) return "the pipe did not become readable";
    raise(number == SIGINT ? SIGTERM : SIGINT);
    if (ReceivedStopSignal() != number) return "a later signal took the place of the first";
    return "";
  };
  EXPECT_EXIT(ExitWith(check()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         testing::LabelName());

// As under nohup: the user chose that the signal should pass by.
TEST(StopSignals, OneThatStartedIgnoredStaysIgnored) {
  auto check = []() -> std::string {
    signal(SIGHUP, SIG_IGN);
    if (!CatchStopSignals()) return "the signals could not be caught";
    raise(SIGHUP);
    if (ReceivedStopSignal() != 0 || PipeReadable()) return "an ignored SIGHUP was noted";
    raise(SIGTERM);
    if (ReceivedStopSignal() != SIGTERM) return "SIGTERM was not noted";
    return "";
  };
  EXPECT_EXIT(ExitWith(check()), ::testing::ExitedWithCode(0), "");
}

// Drive C: holds files in a few folders; the signal arrives at the scan's first poll.
class StopSignalDuringAScanTest : public ::testing::Test {
 protected:
  StopSignalDuringAScanTest() {
    for (const char* file : {"a.txt", "one/b.txt", "two/c.txt", "two/deep/d.txt"}) scene.Put(file, "x");
  }

  // Catches the signals, and raises SIGTERM at the host's first pump.
  static RecordingHost& SignalledHost(RecordingHost& host) {
    if (!CatchStopSignals()) ExitWith("the signals could not be caught");
    host.onPump = [] { raise(SIGTERM); };
    return host;
  }

  DriveScene scene;
};

TEST_F(StopSignalDuringAScanTest, EndsTakeSnapshotAsStopDoesAndLeavesNoFile) {
  auto check = [this]() -> std::string {
    RecordingHost host;
    SnapshotOutcome outcome = TakeSnapshot(scene.platform, SignalledHost(host), "C:\\", "D:\\Snapshots\\");
    if (!outcome.counts.cancelled || !host.stopRequested) return "the walk was not cancelled as by Stop";
    if (host.statuses.back() != "Aborted scanning: C:\\") return "the status reads " + host.statuses.back();
    if (!testing::ListingOrder(scene.work.Path() + "/Snapshots").empty()) return "a file was left in Snapshots";
    return "";
  };
  EXPECT_EXIT(ExitWith(check()), ::testing::ExitedWithCode(0), "");
}

TEST_F(StopSignalDuringAScanTest, EndsFindChangesAsStopDoesLeavingNoReport) {
  std::string snapshot = scene.TakeSnapshotOfC();
  auto check = [&]() -> std::string {
    SignalledHost(scene.host);
    FindChangesOutcome outcome = scene.Find(snapshot, {.wantNew = false, .wantModified = true, .wantDeleted = true});
    if (!outcome.cancelled || !scene.host.stopRequested) return "the pass was not cancelled as by Stop";
    if (!outcome.reportPath.empty()) return "a report was left: " + outcome.reportPath;
    return "";
  };
  EXPECT_EXIT(ExitWith(check()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace driftmark
