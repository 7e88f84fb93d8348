/*
 * Checks what the window shows in its controls and holds in its public fields as it starts, as
 * drives and snapshots are chosen, and as its busy and scan states change. Drives, folders and
 * snapshot files are put in place before the window is made, because its first state is worked out
 * from them. After that the cases type keys, emit a combo box's signal or call the window's
 * methods directly, and read the outcome at once. No scan is run here: busy states and scan
 * results are set by hand.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// 19 June 2003 in UTC at the given hour and minute.
long long At(int hour, int minute) { return 1055980800LL + hour * 3600LL + minute * 60LL; }

class MainWindowTest : public WindowTest {};

// The removable A: is listed first, yet C: is selected, so list order alone does not decide the
// selection.
TEST_F(MainWindowTest, ListsDrivesInLetterOrderAndSelectsTheFirstFixedOne) {
  TestPlatform& p = platform;
  TempFolder driveA;
  p.AddDrive('A', driveA.Path(), DriveKind::kRemovable);
  TDriftmark& w = Window();
  Controls ui(w);
  ASSERT_GE(ui.DriveBox->count(), 3);
  EXPECT_EQ(ui.DriveBox->itemText(0), "A:\\");
  EXPECT_EQ(ui.DriveBox->itemText(1), "C:\\");
  EXPECT_EQ(ui.DriveBox->currentText(), "C:\\");
  EXPECT_EQ(w.DrivePath, "C:\\");
  EXPECT_EQ(ui.DriveBox->itemData(0, Qt::ToolTipRole).toString().toStdString(), driveA.Path() + " (testfs)");
}

// The mount place must be given both as tool tip and as accessible description, and must follow a
// typed drive as well as a picked one.
TEST_F(MainWindowTest, TheDriveBoxTellsWhereTheSelectedDriveIsMounted) {
  TDriftmark& w = Window();
  Controls ui(w);
  auto expectPlace = [&](const std::string& place) {
    EXPECT_EQ(ui.DriveBox->toolTip().toStdString(), place);
    EXPECT_EQ(ui.DriveBox->accessibleDescription().toStdString(), place);
  };
  expectPlace("C:\\ is mounted at " + driveC.Path() + " (testfs)");
  // Selecting the whole text first makes the typed root replace the old one instead of being added
  // to it. The box ends on Q:\, a drive that was not added.
  for (const char* typed : {"D:\\", "Q:\\"}) {
    ui.DriveBox->lineEdit()->selectAll();
    QTest::keyClicks(ui.DriveBox->lineEdit(), typed);
  }
  expectPlace("No drive of this machine is called Q:\\");
  ui.DriveBox->setCurrentIndex(ui.DriveBox->findText("D:\\"));
  // Qt sends activated only for a user's choice, not for setCurrentIndex, so the signal is emitted
  // by hand to stand for a pick.
  emit ui.DriveBox->activated(ui.DriveBox->currentIndex());
  expectPlace("D:\\ is mounted at " + driveD.Path() + " (testfs)");
}

// Builds its own platform, since the fixture's has the fixed drive C:. The working folder is on
// E:, the one drive there is.
TEST_F(MainWindowTest, WithoutAFixedDriveTheDriveBoxKeepsItsDashes) {
  TestPlatform bare;
  TempFolder removable;
  bare.AddDrive('E', removable.Path(), DriveKind::kRemovable);
  bare.workingFolder = "E:\\";
  TDriftmark w(bare, std::make_unique<ScriptedDialogs>());
  Controls ui(w);
  EXPECT_EQ(ui.DriveBox->currentText(), "---");
  EXPECT_EQ(w.DrivePath, "---");
  EXPECT_EQ(ui.SnapInfo->text(), "No Snapshot Taken");
}

TEST_F(MainWindowTest, WorkingFoldersInADriveRootHaveNoDoubledBackslash) {
  TDriftmark& w = Window();
  EXPECT_EQ(w.SnapshotDir, "W:\\Snapshots\\");
  EXPECT_EQ(w.ReportDir, "W:\\Reports\\");
  EXPECT_TRUE(platform.DirectoryExists("W:\\Snapshots\\"));
  EXPECT_TRUE(platform.DirectoryExists("W:\\Reports\\"));
}

// W:\app has no backslash at its end, so one is put in before the folder name.
TEST_F(MainWindowTest, WorkingFoldersBelowAFolderGetOneBackslash) {
  work.MakeFolder("app");
  platform.workingFolder = "W:\\app";
  TDriftmark& w = Window();
  EXPECT_EQ(w.SnapshotDir, "W:\\app\\Snapshots\\");
  EXPECT_EQ(w.ReportDir, "W:\\app\\Reports\\");
}

// The unfinished snapshot is dated 10:00 and the whole one 9:00. Were the leftover still listed,
// it would be the newest and could be selected in place of the whole one.
TEST_F(MainWindowTest, WhatAKilledProgramLeftUnfinishedIsRemovedAtStart) {
  WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  WriteSnapshotFile(".driftmark-unfinished-7-1", "Directory: C:\\", At(10, 0));
  work.WriteFile("Reports/Changes Of C on 1962003, 090000.txt", ReportText("report"));
  work.WriteFile("Reports/.driftmark-unfinished-7-2", "cut sh");
  TDriftmark& w = Window();
  Controls ui(w);
  EXPECT_EQ(ListingOrder(work.Path() + "/Snapshots"), std::vector<std::string>{"Snap Of C on 1962003, 090000.txt"});
  EXPECT_EQ(ListingOrder(work.Path() + "/Reports"), std::vector<std::string>{"Changes Of C on 1962003, 090000.txt"});
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 090000.txt");
}

// A plain file named app stands where the working folder should be, so no folder can be made
// beneath it. The window must report this and still be usable.
TEST_F(MainWindowTest, AWorkingFolderThatCannotBeMadeIsReportedAtStart) {
  work.WriteFile("app", "a file where the folder should be");
  platform.workingFolder = "W:\\app";
  TDriftmark& w = Window();
  ASSERT_FALSE(dialogs->errors.empty());
  EXPECT_TRUE(dialogs->errors.front().startsWith(Shown("W:\\app").c_str())) << dialogs->errors.front().toStdString();
  EXPECT_TRUE(w.isEnabled());
}

// With no name selected, the current path is just the snapshot folder, not an empty string.
TEST_F(MainWindowTest, ADriveWithoutSnapshotsShowsNoSnapshotTaken) {
  TDriftmark& w = Window();
  Controls ui(w);
  EXPECT_EQ(ui.SnapFileName->count(), 0);
  EXPECT_EQ(ui.SnapFileName->currentText(), "");
  EXPECT_EQ(ui.SnapInfo->text(), "No Snapshot Taken");
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\");
}

// The 13:00 snapshot is the newest of all but belongs to D:, so C: lists two and selects the one
// of 12:00. Noon counts as pm.
TEST_F(MainWindowTest, SelectsTheNewestSnapshotOfTheDriveAndShowsItsTime) {
  WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  WriteSnapshotFile("Snap Of C on 1962003, 120000.txt", "Directory: C:\\", At(12, 0));
  WriteSnapshotFile("Snap Of D on 1962003, 130000.txt", "Directory: D:\\", At(13, 0));
  TDriftmark& w = Window();
  Controls ui(w);
  ASSERT_EQ(ui.SnapFileName->count(), 2);
  EXPECT_EQ(ui.SnapFileName->itemText(0), "Snap Of C on 1962003, 090000.txt");
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 120000.txt");
  EXPECT_EQ(ui.SnapInfo->text(), "Snapshot taken on 19-6-2003 at 12:00pm");
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\Snap Of C on 1962003, 120000.txt");
}

// Midnight keeps the hour 00 rather than 12, while 13:00 becomes 01:00pm in the cases beside this
// one.
TEST_F(MainWindowTest, MidnightShowsAsAm) {
  WriteSnapshotFile("Snap Of C on 1962003, 000000.txt", "Directory: C:\\", At(0, 0));
  EXPECT_EQ(Controls(Window()).SnapInfo->text(), "Snapshot taken on 19-6-2003 at 00:00am");
}

TEST_F(MainWindowTest, PickingOrTypingADriveListsItsSnapshots) {
  WriteSnapshotFile("Snap Of D on 1962003, 130000.txt", "Directory: D:\\", At(13, 0));
  TDriftmark& w = Window();
  Controls ui(w);
  ui.DriveBox->lineEdit()->selectAll();
  // No Enter follows the keys: the window has to take up the drive from the change of text alone.
  QTest::keyClicks(ui.DriveBox->lineEdit(), "D:\\");
  EXPECT_EQ(w.DrivePath, "D:\\");
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of D on 1962003, 130000.txt");
  EXPECT_EQ(ui.SnapInfo->text(), "Snapshot taken on 19-6-2003 at 01:00pm");

  // A lowercase root is another text: no snapshot records it.
  ui.DriveBox->lineEdit()->selectAll();
  QTest::keyClicks(ui.DriveBox->lineEdit(), "d:\\");
  EXPECT_EQ(w.DrivePath, "d:\\");
  EXPECT_EQ(ui.SnapFileName->count(), 0);
  EXPECT_EQ(ui.SnapInfo->text(), "No Snapshot Taken");
}

// The 12:00 snapshot is selected at the start, so choosing index 0, the one of 9:00, is a real
// change.
TEST_F(MainWindowTest, ChoosingASnapshotByNameSelectsIt) {
  WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  WriteSnapshotFile("Snap Of C on 1962003, 120000.txt", "Directory: C:\\", At(12, 0));
  TDriftmark& w = Window();
  Controls ui(w);
  ui.SnapFileName->setCurrentIndex(0);
  emit ui.SnapFileName->activated(0);
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\Snap Of C on 1962003, 090000.txt");
  EXPECT_EQ(ui.SnapInfo->text(), "Snapshot taken on 19-6-2003 at 09:00am");

  // A typed name is taken into the path even when no such file exists; only the information line
  // tells that there is no snapshot.
  ui.SnapFileName->lineEdit()->selectAll();
  QTest::keyClicks(ui.SnapFileName->lineEdit(), "missing.txt");
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\missing.txt");
  EXPECT_EQ(ui.SnapInfo->text(), "No Snapshot Taken");
}

TEST_F(MainWindowTest, TheBusyStateDisablesTheEightButtonsAndShowsStop) {
  TDriftmark& w = Window();
  Controls ui(w);
  // isVisible is true only if the parent window is shown too, so without this the check for the
  // Stop button would fail.
  w.show();
  const std::vector<QPushButton*> actions = {ui.TakeSnap,   ui.ViewSnap, ui.DeleteSnap,  ui.FindChanges,
                                             ui.RenameSnap, ui.LoadSnap, ui.ViewReports, ui.Help};
  w.EnterBusyState();
  for (QPushButton* button : actions) EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
  EXPECT_TRUE(ui.StopSnap->isVisible());
  // The drive box and the check box stay usable while busy; the state covers the action buttons
  // alone.
  EXPECT_TRUE(ui.DriveBox->isEnabled());
  EXPECT_TRUE(ui.NewCheck->isEnabled());
  w.LeaveBusyState();
  for (QPushButton* button : actions) EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
  EXPECT_FALSE(ui.StopSnap->isVisible());
}

// The window is never shown here, hence isVisibleTo, which tells whether the button would appear
// if the window did. The name box and the progress bar share a right edge: 72 + 313 and 8 + 377
// are both 385.
TEST_F(MainWindowTest, ControlsStandWhereTheFormPutsThem) {
  TDriftmark& w = Window();
  Controls ui(w);
  EXPECT_EQ(w.windowTitle(), "Driftmark");
  EXPECT_EQ(w.ApplicationTitle(), "Driftmark");
  EXPECT_EQ(w.size(), QSize(394, 285));
  EXPECT_EQ(w.InitialFormHeight, 285);
  EXPECT_EQ(ui.DriveBox->geometry(), QRect(8, 8, 49, 21));
  EXPECT_EQ(ui.SnapFileName->geometry(), QRect(72, 8, 313, 21));
  EXPECT_EQ(ui.ProgressBar1->geometry(), QRect(8, 56, 377, 20));
  EXPECT_EQ(ui.TakeSnap->geometry(), QRect(8, 96, 121, 21));
  EXPECT_EQ(ui.StopSnap->geometry(), QRect(8, 224, 377, 25));
  EXPECT_EQ(ui.TakeSnap->text(), "&Take Snapshot");
  EXPECT_EQ(ui.StopSnap->text(), "St&op");
  EXPECT_FALSE(ui.StopSnap->isVisibleTo(&w));
  EXPECT_EQ(ui.ProgressBar1->minimum(), 0);
  EXPECT_EQ(ui.ProgressBar1->maximum(), 100);
  EXPECT_TRUE(ui.NewCheck->isChecked() && ui.ModCheck->isChecked() && ui.DelCheck->isChecked());
}

TEST_F(MainWindowTest, RepaintsShowTheLastScansOutcome) {
  TDriftmark& w = Window();
  w.show();
  // A repaint does nothing on a hidden window. Once it is exposed, repaint paints before it
  // returns, so the status can be read on the next line.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.LastScan = LastScanKind::kSnapshot;
  w.SnapshotFolderCount = 3;
  w.SnapshotFileCount = 7;
  w.repaint();
  EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [3 folders, 7 files]");
  w.LastScan = LastScanKind::kFindChanges;
  w.repaint();
  EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\");
  // The test leaves LastScan at find changes, yet after a stop the next repaint must report the
  // abort.
  w.StopSnapClick();
  w.repaint();
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
}

TEST_F(MainWindowTest, EscapeKeyStateFollowsTheWindowsKeyEvents) {
  TDriftmark& w = Window();
  w.show();
  EXPECT_FALSE(w.EscapeDown());
  // keyPress sends no release, unlike keyClick, so the state between the two events can be seen.
  QTest::keyPress(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.EscapeDown());
  QTest::keyRelease(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.EscapeDown());
}

}  // namespace
}  // namespace driftmark::testing
