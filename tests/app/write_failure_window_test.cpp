// A failure loses nothing and says what failed, as the window shows it: a snapshot or report
// that cannot be written whole, because a write fails or the disk is really full, leaves a
// message box that names the file and the system's reason, no half-written file, the earlier
// snapshots as they were, a window out of its busy state, and a next scan that works.
#include <QComboBox>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "support/case_names.h"
#include "support/scratch_mount.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

enum class Scan { kSnapshot, kReport };
enum class Fault { kWriteError, kFullDisk };

struct WriteFailureCase {
  const char* label;
  Scan scan;
  Fault fault;
};

const LocalTime kEarlier{2003, 6, 19, 9, 0, 0, 0};

// The files of a host folder, each with its size and a hash of its bytes.
std::map<std::string, std::string> Fingerprints(const std::string& hostFolder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListingOrder(hostFolder)) {
    std::string bytes = ReadBytes(hostFolder + "/" + name);
    files[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
  }
  return files;
}

// The working folders lie on W:, which is a small disk of its own for the full-disk cases.
class WriteFailureWindowTest : public WindowTest, public ::testing::WithParamInterface<WriteFailureCase> {
 protected:
  void SetUp() override {
    if (GetParam().fault == Fault::kFullDisk) {
      disk.emplace(ScratchMount::SmallDisk(work.Path(), 128 * 1024));
      if (!disk->Mounted()) GTEST_SKIP() << disk->Error();
    }
    driveC.WriteFile("a.txt", "a");
    platform.diskSpace["C:\\"] = DiskSpace{1000, 51000};
  }

  void RunScan(TDriftmark& w) {
    if (GetParam().scan == Scan::kSnapshot) w.TakeSnapClick();
    else w.FindChangesClick();
  }

  // Makes the next scan's file fail: a write error once some bytes are written, or a drive C:
  // whose snapshot or report is larger than the disk.
  void Break() {
    if (GetParam().fault == Fault::kWriteError)
      platform.failWritesAfter[GetParam().scan == Scan::kSnapshot ? "Snap Of C" : "Changes Of C"] = 50;
    else
      for (int i = 0; i < 3000; ++i) driveC.WriteFile("grown/file number " + std::to_string(i) + ".txt", "x");
  }
  void Mend() {
    platform.failWritesAfter.clear();
    std::filesystem::remove_all(driveC.Path() + "/grown");
  }

  std::string FailedFile() const {
    return GetParam().scan == Scan::kSnapshot ? "W:\\Snapshots\\Snap Of C on 1962003, 143005.txt"
                                              : "W:\\Reports\\Changes Of C on 1962003, 143005.txt";
  }

  std::optional<ScratchMount> disk;  // unmounted before the folder it covers is removed
};

TEST_P(WriteFailureWindowTest, NamesTheFileAndReasonLosesNothingAndTheNextScanWorks) {
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  // Two earlier snapshots, one of them of the name that the failing scan's would have.
  LocalTime now = platform.now;
  platform.now = kEarlier;
  w.TakeSnapClick();
  platform.now = now;
  w.TakeSnapClick();
  std::string snapshots = work.Path() + "/Snapshots";
  std::map<std::string, std::string> before = Fingerprints(snapshots);
  ASSERT_EQ(before.size(), 4u) << "two snapshots and their records";
  ASSERT_TRUE(dialogs->errors.empty());

  Break();
  RunScan(w);
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(), Shown(FailedFile()) + ": No space left on device");
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
  ExpectIdle(w);
  EXPECT_EQ(Fingerprints(snapshots), before);
  EXPECT_EQ(ListingOrder(work.Path() + "/Reports"), std::vector<std::string>{});
  EXPECT_TRUE(platform.opened.empty());

  Mend();
  driveC.WriteFile("b.txt", "b");
  RunScan(w);
  EXPECT_EQ(dialogs->errors.size(), 1u) << dialogs->errors.back().toStdString();
  ExpectIdle(w);
  if (GetParam().scan == Scan::kSnapshot) {
    EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [1 folders, 2 files]");
    EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 143005 (2).txt");
    std::map<std::string, std::string> after = Fingerprints(snapshots);
    EXPECT_EQ(after.erase("Snap Of C on 1962003, 143005 (2).txt"), 1u);
    EXPECT_EQ(after.erase("Snap Of C on 1962003, 143005 (2).txt.record"), 1u);
    EXPECT_EQ(after, before);
  } else {
    EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [1 new, 0 modified, 0 deleted]");  // b.txt
    EXPECT_EQ(ListingOrder(work.Path() + "/Reports"), std::vector<std::string>{"Changes Of C on 1962003, 143005.txt"});
    ASSERT_EQ(platform.opened.size(), 1u);
    EXPECT_EQ(platform.opened[0].first, "W:\\Reports\\Changes Of C on 1962003, 143005.txt");
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, WriteFailureWindowTest,
                         ::testing::Values(WriteFailureCase{"snapshot, write error", Scan::kSnapshot, Fault::kWriteError},
                                           WriteFailureCase{"snapshot, full disk", Scan::kSnapshot, Fault::kFullDisk},
                                           WriteFailureCase{"report, write error", Scan::kReport, Fault::kWriteError},
                                           WriteFailureCase{"report, full disk", Scan::kReport, Fault::kFullDisk}),
                         LabelName());

}  // namespace
}  // namespace driftmark::testing
