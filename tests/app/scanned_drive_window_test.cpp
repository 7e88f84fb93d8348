// A scan works on its own copy of the drive, the snapshot and the options taken at its start:
// the drive box and the option boxes stay usable meanwhile, and whatever they show by its end,
// the scan's texts name the drive it scanned.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

enum class Scan { kSnapshot, kFindChanges };

struct ScanCase {
  const char* label;
  Scan scan;
  std::string finished;  // the status at the end and on every repaint after it
};

class ScannedDriveWindowTest : public WindowTest, public ::testing::WithParamInterface<ScanCase> {
 protected:
  ScannedDriveWindowTest() {
    driveC.WriteFile("a.txt", "alpha");
    driveC.WriteFile("sub/b.txt", "beta");
    driveD.WriteFile("d.txt", "delta");
    platform.diskSpace["C:\\"] = DiskSpace{1000, 51000};
    platform.diskSpace["D:\\"] = DiskSpace{1000, 51000};
  }
};

TEST_P(ScannedDriveWindowTest, TextsNameTheScannedDriveAfterTheDriveBoxChangedMidScan) {
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  if (GetParam().scan == Scan::kFindChanges) {
    w.TakeSnapClick();
    driveC.WriteFile("new.txt", "new");
  }
  std::vector<QString> statuses;
  QObject::connect(ui.StatusBar1, &QStatusBar::messageChanged, &w, [&](const QString& text) { statuses.push_back(text); });
  bool changedMidScan = false;
  QTimer::singleShot(0, &w, [&] {
    changedMidScan = ui.StopSnap->isVisible();
    ui.DriveBox->lineEdit()->selectAll();
    QTest::keyClicks(ui.DriveBox->lineEdit(), "D:\\");
    for (QCheckBox* option : {ui.NewCheck, ui.ModCheck, ui.DelCheck}) option->setChecked(false);
    w.repaint();
  });
  if (GetParam().scan == Scan::kSnapshot)
    w.TakeSnapClick();
  else
    w.FindChangesClick();

  ASSERT_TRUE(changedMidScan);
  EXPECT_EQ(w.DrivePath, "D:\\");
  for (const QString& status : statuses) EXPECT_FALSE(status.contains("D:\\")) << status.toStdString();
  EXPECT_EQ(w.StatusText().toStdString(), GetParam().finished);
  ui.StatusBar1->clearMessage();
  w.repaint();
  EXPECT_EQ(w.StatusText().toStdString(), GetParam().finished);
  ExpectIdle(w);

  if (GetParam().scan == Scan::kSnapshot) {
    std::vector<std::string> lines = ReadLines(work.Path() + "/Snapshots/Snap Of C on 1962003, 143005.txt");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Directory: C:\\");
    EXPECT_TRUE((ListingOrder(work.Path() + "/Snapshots") ==
                 std::vector<std::string>{"Snap Of C on 1962003, 143005.txt", "Snap Of C on 1962003, 143005.txt.record"}));
  } else {
    // All three options, as ticked when the pass started.
    std::vector<std::string> lines = ReadLines(work.Path() + "/Reports/Changes Of C on 1962003, 143005.txt");
    for (const char* line : {"New Files", "C:\\new.txt", "Modified Files", "Deleted Files/Directories"})
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    ASSERT_EQ(platform.opened.size(), 1u);
    EXPECT_EQ(platform.opened[0].first, "W:\\Reports\\Changes Of C on 1962003, 143005.txt");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scans, ScannedDriveWindowTest,
    ::testing::Values(ScanCase{"Take Snapshot", Scan::kSnapshot, "Finished scanning: C:\\ [2 folders, 2 files]"},
                      ScanCase{"Find Changes", Scan::kFindChanges,
                                       "Finished scanning: C:\\ [1 new, 0 modified, 0 deleted]"}),
    LabelName());

}  // namespace
}  // namespace driftmark::testing
