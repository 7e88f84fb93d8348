/*
 * Drives a snapshot scan through the window's click handler and judges it by the status line, the
 * Snapshots folder and the recorded message boxes. A test arranges drive contents and platform
 * faults first, then creates the window and calls TakeSnapClick, which returns once the walk is
 * over, so the expectations can follow directly. Whatever has to happen during the walk is queued
 * beforehand on a zero timer. A cancelled or failed scan must leave the Snapshots folder empty and
 * the window usable.
 */
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "window_fixture.h"

namespace driftmark::testing {
namespace {

class TakeSnapshotWindowTest : public WindowTest {
 protected:
  TakeSnapshotWindowTest() {
    driveC.WriteFile("a.txt", "alpha");
    driveC.WriteFile("sub/b.txt", "beta");
    platform.diskSpace["C:\\"] = DiskSpace{1000, 51000};
  }

  // The host side of W:\Snapshots, as W: is mapped to work. The digits are date and time run
  // together without padding, 19, 6, 2003 and 14:30:05, so the name holds only while the
  // platform's clock stands at that moment.
  std::string SnapshotHost() const { return work.Path() + "/Snapshots/Snap Of C on 1962003, 143005.txt"; }
};

TEST_F(TakeSnapshotWindowTest, ASnapshotIsWrittenListedAndSelected) {
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  w.TakeSnapClick();
  std::vector<std::string> lines = ReadLines(SnapshotHost());
  // An ASSERT, because the lines are indexed up to 2 below and a shorter file would be read out of
  // range.
  ASSERT_GE(lines.size(), 3u);
  // The difference of the two disk space figures: 51000 - 1000 = 50000.
  EXPECT_EQ(lines[0], "50000");
  EXPECT_EQ(lines[2], "Directory: C:\\");
  EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [2 folders, 2 files]");
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 143005.txt");
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\Snap Of C on 1962003, 143005.txt");
  EXPECT_EQ(w.LastScan, LastScanKind::kSnapshot);
  EXPECT_EQ(w.SnapshotFolderCount, 2);
  EXPECT_EQ(w.SnapshotFileCount, 2);
  EXPECT_FALSE(w.StopRequestedFlag);
  EXPECT_EQ(ui.ProgressBar1->minimum(), 1);
  EXPECT_EQ(ui.ProgressBar1->maximum(), 5000);
  ExpectIdle(w);
}

TEST_F(TakeSnapshotWindowTest, ADriveThatDoesNotAnswerIsNamedWithTheReasonAndLeftAlone) {
  platform.unanswering.insert("C:\\");
  TDriftmark& w = Window();
  w.TakeSnapClick();
  EXPECT_TRUE(ListingOrder(work.Path() + "/Snapshots").empty());
  // The refusal comes before anything counts as a scan: no kind is recorded and the status line
  // stays empty.
  EXPECT_EQ(w.LastScan, LastScanKind::kNone);
  EXPECT_EQ(w.StatusText(), "");
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(),
            "C:\\ (" + driveC.Path() + "): the drive does not tell its free space: Input/output error");
}

TEST_F(TakeSnapshotWindowTest, EscapeHeldCancelsAndEveryRepaintSaysAborted) {
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The key goes down before the scan and comes up only after it, so it counts as held for the
  // whole walk.
  QTest::keyPress(&w, Qt::Key_Escape);
  w.TakeSnapClick();
  QTest::keyRelease(&w, Qt::Key_Escape);
  EXPECT_TRUE(ListingOrder(work.Path() + "/Snapshots").empty());
  EXPECT_TRUE(w.StopRequestedFlag);
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
  EXPECT_EQ(ui.SnapInfo->text(), "No Snapshot Taken");
  // With the message cleared, only the repaint can put the text back.
  ui.StatusBar1->clearMessage();
  w.repaint();
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
  ExpectIdle(w);

  // The next scan clears the request.
  w.TakeSnapClick();
  // A repaint writes the status line anew, so a stop request that outlived its scan would show
  // here.
  w.repaint();
  EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [2 folders, 2 files]");
}

// The click goes to the window at Stop's centre, as a user's does: whatever lies on top
// there takes it, and nothing may cover Stop.
TEST_F(TakeSnapshotWindowTest, StopClickedAtItsCentreDuringTheWalkCancelsIt) {
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The timer can fire during the walk only because the walk handles events. If it did not, the
  // click would come after TakeSnapClick and a snapshot would be written.
  QTimer::singleShot(0, &w, [&w, &ui] {
    // A failed ASSERT leaves just this lambda; the scan would then run to its end and fail the
    // checks after it.
    ASSERT_TRUE(ui.StopSnap->isVisible());
    QPoint centre = ui.StopSnap->mapTo(&w, ui.StopSnap->rect().center());
    EXPECT_EQ(w.childAt(centre), ui.StopSnap);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, centre);
  });
  w.TakeSnapClick();
  EXPECT_TRUE(ListingOrder(work.Path() + "/Snapshots").empty());
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
  ExpectIdle(w);
}

TEST_F(TakeSnapshotWindowTest, ClosingTheWindowDuringTheWalkFinishesItAsCancelled) {
  TDriftmark& w = Window();
  w.show();
  // The close runs inside TakeSnapClick. The fixture owns the window object, so its flag can still
  // be read once the window has closed.
  QTimer::singleShot(0, &w, [&w] { w.close(); });
  w.TakeSnapClick();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(ListingOrder(work.Path() + "/Snapshots").empty());
  EXPECT_TRUE(w.StopRequestedFlag);
}

TEST_F(TakeSnapshotWindowTest, CtrlQDuringTheWalkClosesTheWindowAsClosingDoes) {
  TDriftmark& w = Window();
  Activate(w);
  QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier); });
  w.TakeSnapClick();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(ListingOrder(work.Path() + "/Snapshots").empty());
  EXPECT_TRUE(w.StopRequestedFlag);
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
}

TEST_F(TakeSnapshotWindowTest, AFailedWriteLeavesNoFileAndAWorkingWindow) {
  // The line "Directory: C:\" alone has 14 characters, so a limit of 10 strikes after the file is
  // begun, and the half-written file has to be removed.
  platform.failWritesAfter["Snap Of C"] = 10;
  TDriftmark& w = Window();
  w.show();
  w.TakeSnapClick();
  EXPECT_TRUE(ListingOrder(work.Path() + "/Snapshots").empty());
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_TRUE(dialogs->errors[0].contains(Shown("W:\\Snapshots\\Snap Of C on 1962003, 143005.txt").c_str()));
  EXPECT_TRUE(dialogs->errors[0].contains("No space left on device")) << dialogs->errors[0].toStdString();
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
  ExpectIdle(w);

  platform.failWritesAfter.clear();
  w.TakeSnapClick();
  // Any remainder of the failed attempt would raise this count above 2.
  EXPECT_EQ(ListingOrder(work.Path() + "/Snapshots").size(), 2u) << "a snapshot and its record";
}

TEST_F(TakeSnapshotWindowTest, AFolderWhoseListingFailsIsNamedAfterTheSnapshot) {
  platform.failingListings["C:\\sub\\"] = {0, EIO};
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  w.TakeSnapClick();
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 143005.txt");
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(),
            "These folders could not be read fully; the snapshot lacks what their listings did not give:\n"
            "C:\\sub\\: Input/output error");
  ui.StatusBar1->clearMessage();
  w.repaint();
  EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [2 folders, 1 files] - 1 folder could not be read fully");
  ExpectIdle(w);
}

// A folder closed to the user is no empty folder: it is named as not read after the snapshot,
// and once it opens, the comparison lists nothing of it as new and counts it as not checked.
TEST_F(TakeSnapshotWindowTest, AFolderClosedToTheUserIsNamedAndNothingOfItIsNewLater) {
  platform.blockedFolders.insert("C:\\sub\\");
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  w.TakeSnapClick();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(),
            "These folders could not be read fully; the snapshot lacks what their listings did not give:\n"
            "C:\\sub\\: Permission denied");
  EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [2 folders, 1 files] - 1 folder could not be read fully");

  platform.blockedFolders.clear();
  // b.txt is now readable but absent from the snapshot. A plain comparison would report 1 new; the
  // folder's unread state must be remembered to give 0 new and 1 not checked.
  w.FindChangesClick();
  EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [0 new, 0 modified, 0 deleted] - 1 folder could not be checked");
  std::vector<std::string> report = ReadLines(work.Path() + "/Reports/Changes Of C on 1962003, 143005.txt");
  EXPECT_EQ(std::find(report.begin(), report.end(), "C:\\sub\\b.txt"), report.end()) << "listed as new";
  ExpectIdle(w);
}

}  // namespace
}  // namespace driftmark::testing
