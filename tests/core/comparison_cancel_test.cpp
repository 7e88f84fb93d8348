// Escape and Stop reach the comparison wherever it spends its time: in a long run of the
// snapshot's entries that the walk no longer gives (each looked up and found deleted) while
// the walk waits for it, and in the comparison of the snapshot's last entry, after which no
// entry is left to poll before. Each ends the pass as cancelled, leaving no report.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;

// How the user asks to stop while a test holds `down`: Escape pressed, and let go as soon as
// one check has seen it, or Stop clicked (which the window takes in at its next pump).
struct CancelWay {
  const char* label;
  std::function<void(DriveScene& scene, bool& down)> arrange;
};

const CancelWay kEscape{"Escape", [](DriveScene& scene, bool& down) {
                          scene.host.escapeProbe = [&down] { return std::exchange(down, false); };
                        }};
const CancelWay kStop{"Stop", [](DriveScene& scene, bool& down) {
                        scene.host.onPump = [&scene, &down] {
                          if (down) scene.host.stopRequested = true;
                        };
                      }};

std::string Numbered(int number) {
  std::string digits = std::to_string(number);
  return std::string(4 - digits.size(), '0') + digits;
}

void ExpectCancelledWithoutReport(DriveScene& scene, const FindChangesOutcome& outcome) {
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.reportPath, "");
  EXPECT_TRUE(scene.host.stopRequested);
  EXPECT_EQ(scene.host.statuses.back(), "Aborted scanning: C:\\");
  EXPECT_TRUE(testing::ListingOrder(scene.work.Path() + "/Reports").empty());
}

// dir\ held 200 files that are gone now, and keeps one that sorts after them; another\,
// walked after dir\, keeps its files. The key goes down at the 50th deleted look-up and up
// at the 150th, before the walk's next entry: only the comparison can see it, and the walk
// must end at once all the same.
class DeletedRunTest : public ::testing::TestWithParam<CancelWay> {};

TEST_P(DeletedRunTest, CancelsThePassInTheMiddleOfTheWalk) {
  DriveScene scene;
  for (int i = 0; i < 200; ++i) scene.Put("dir/del" + Numbered(i) + ".txt", "d");
  scene.Put("dir/zkeep.txt", "k");
  for (int i = 0; i < 20; ++i) scene.Put("another/f" + Numbered(i) + ".txt", "f");
  std::string snapshot = scene.TakeSnapshotOfC();
  for (int i = 0; i < 200; ++i) std::filesystem::remove(scene.drive.Path() + "/dir/del" + Numbered(i) + ".txt");

  bool down = false;
  bool pressed = false;
  GetParam().arrange(scene, down);
  scene.platform.beforeLookup = [&](const std::string& path) {
    if (path == "C:\\dir\\del0050.txt") {
      down = pressed = true;
      // Long enough that the next poll pumps the window's events.
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    if (path == "C:\\dir\\del0150.txt") down = false;
  };
  FindChangesOutcome outcome = scene.Find(snapshot);
  ASSERT_TRUE(pressed) << "the deleted files were not looked up";
  ExpectCancelledWithoutReport(scene, outcome);
}

INSTANTIATE_TEST_SUITE_P(Ways, DeletedRunTest, ::testing::Values(kEscape, kStop), testing::LabelName());

// zz.txt, the snapshot's last entry, is gone: it is looked up once the walk is done (or, without
// new files wanted, after a.txt), and the key goes down then and stays down.
struct LastEntryCase {
  const char* label;
  ChangeOptions options;
};

class LastEntryTest : public ::testing::TestWithParam<LastEntryCase> {};

TEST_P(LastEntryTest, AKeyHeldAsItIsComparedIsSeen) {
  DriveScene scene;
  scene.Put("a.txt", "a");
  scene.Put("zz.txt", "z");
  std::string snapshot = scene.TakeSnapshotOfC();
  std::filesystem::remove(scene.drive.Path() + "/zz.txt");

  bool down = false;
  bool looked = false;
  scene.host.escapeProbe = [&down] { return down; };
  scene.platform.beforeLookup = [&](const std::string& path) {
    if (path == "C:\\zz.txt") down = looked = true;
  };
  FindChangesOutcome outcome = scene.Find(snapshot, GetParam().options);
  ASSERT_TRUE(looked) << "the last entry was not looked up";
  ExpectCancelledWithoutReport(scene, outcome);
}

INSTANTIATE_TEST_SUITE_P(Options, LastEntryTest,
                         ::testing::Values(LastEntryCase{"after the walk for new files", {}},
                                           LastEntryCase{"without new files", {false, true, true}}),
                         testing::LabelName());

}  // namespace
}  // namespace driftmark
