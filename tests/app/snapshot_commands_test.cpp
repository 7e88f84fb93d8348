#include <QComboBox>
#include <QLabel>
#include <filesystem>

#include "window_fixture.h"

namespace driftmark::testing {
namespace {

long long At(int hour, int minute) { return 1055980800LL + hour * 3600LL + minute * 60LL; }

class SnapshotCommandsTest : public WindowTest {
 protected:
  QString Host(const std::string& path) { return QString::fromStdString(path); }
};

TEST_F(SnapshotCommandsTest, DeletingTheOnlySnapshotLeavesNoneSelected) {
  std::string only = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  TDriftmark& w = Window();
  Controls ui(w);
  ASSERT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 090000.txt");
  w.DeleteSnapClick();
  EXPECT_FALSE(std::filesystem::exists(only));
  EXPECT_EQ(ui.SnapFileName->currentText(), "");
  EXPECT_EQ(ui.SnapInfo->text(), "No Snapshot Taken");
}

TEST_F(SnapshotCommandsTest, RenamingInsideSnapshotsKeepsItListedAndSelected) {
  WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  WriteSnapshotFile("Snap Of C on 1962003, 120000.txt", "Directory: C:\\", At(12, 0));
  TDriftmark& w = Window();
  Controls ui(w);
  dialogs->saveAnswers.push_back(Host(work.Path() + "/Snapshots/Before the update.txt"));
  w.RenameSnapClick();
  EXPECT_EQ(ui.SnapFileName->currentText(), "Before the update.txt");
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\Before the update.txt");
  EXPECT_EQ(ui.SnapInfo->text(), "Snapshot taken on 19-6-2003 at 12:00pm");
  EXPECT_GE(ui.SnapFileName->findText("Before the update.txt"), 0);
  EXPECT_LT(ui.SnapFileName->findText("Snap Of C on 1962003, 120000.txt"), 0);
}

TEST_F(SnapshotCommandsTest, RenamingOntoAnExistingFileReplacesNothingAndSelectsThatFile) {
  std::string older = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  std::string newer = WriteSnapshotFile("Snap Of C on 1962003, 120000.txt", "Directory: C:\\", At(12, 0));
  std::string olderBytes = ReadBytes(older);
  TDriftmark& w = Window();
  Controls ui(w);
  dialogs->saveAnswers.push_back(Host(older));
  w.RenameSnapClick();
  EXPECT_TRUE(std::filesystem::exists(newer));
  EXPECT_EQ(ReadBytes(older), olderBytes);
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\Snap Of C on 1962003, 090000.txt");
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 090000.txt");
  EXPECT_TRUE(dialogs->errors.empty());
}

TEST_F(SnapshotCommandsTest, CancellingTheRenameChangesNothing) {
  std::string only = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  TDriftmark& w = Window();
  Controls ui(w);
  dialogs->saveAnswers.push_back(std::nullopt);
  w.RenameSnapClick();
  EXPECT_TRUE(std::filesystem::exists(only));
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 090000.txt");
}

TEST_F(SnapshotCommandsTest, LoadingASnapshotOfAnotherDriveSwitchesToThatDrive) {
  WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  WriteSnapshotFile("Snap Of D on 1962003, 100000.txt", "Directory: D:\\", At(10, 0));
  std::string elsewhere = driveC.WriteFile("kept/Snap Of D on 1962003, 110000.txt", "1\r\n\r\nDirectory: D:\\\r\n");
  TDriftmark& w = Window();
  Controls ui(w);
  ASSERT_EQ(w.DrivePath, "C:\\");
  dialogs->openAnswers.push_back(Host(elsewhere));
  w.LoadSnapClick();
  ASSERT_EQ(dialogs->openStartFolders.size(), 1u);
  EXPECT_EQ(dialogs->openStartFolders[0].toStdString(), work.Path() + "/Snapshots/");
  EXPECT_EQ(ui.DriveBox->currentText(), "D:\\");
  EXPECT_EQ(w.DrivePath, "D:\\");
  EXPECT_EQ(ui.SnapFileName->count(), 1);
  EXPECT_EQ(ui.SnapFileName->itemText(0), "Snap Of D on 1962003, 100000.txt");
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of D on 1962003, 110000.txt");
  EXPECT_EQ(w.CurrentSnapshotPath, "C:\\kept\\Snap Of D on 1962003, 110000.txt");
}

TEST_F(SnapshotCommandsTest, LoadingAFileOfNoListedDriveChangesNothingAndSaysSo) {
  driveC.WriteFile("stray.txt", "1\r\n\r\nDirectory: Q:\\\r\n");
  driveC.WriteFile("short.txt", "1\r\n");
  TDriftmark& w = Window();
  for (const char* file : {"C:\\stray.txt", "C:\\short.txt"}) {
    dialogs->errors.clear();
    dialogs->openAnswers.push_back(Host(*platform.HostPath(file)));
    w.LoadSnapClick();
    EXPECT_EQ(w.DrivePath, "C:\\");
    EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\");
    ASSERT_EQ(dialogs->errors.size(), 1u);
    EXPECT_EQ(dialogs->errors[0].toStdString(),
              std::string(file) + ": no snapshot of a drive listed here: its third line does not end in the root of one");
  }
}

TEST_F(SnapshotCommandsTest, ViewWithoutASnapshotOpensTheSnapshotsFolder) {
  TDriftmark& w = Window();
  w.ViewSnapClick();
  ASSERT_EQ(platform.opened.size(), 1u);
  EXPECT_EQ(platform.opened[0].first, "W:\\Snapshots\\");
  EXPECT_EQ(platform.opened[0].second, "W:\\Snapshots\\");
}

TEST_F(SnapshotCommandsTest, ViewOpensTheSelectedSnapshot) {
  WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  TDriftmark& w = Window();
  w.ViewSnapClick();
  ASSERT_EQ(platform.opened.size(), 1u);
  EXPECT_EQ(platform.opened[0].first, "W:\\Snapshots\\Snap Of C on 1962003, 090000.txt");
}

}  // namespace
}  // namespace driftmark::testing
