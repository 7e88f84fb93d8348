/*
 * Runs the window's commands for deleting, renaming, loading and viewing snapshots on temporary
 * folders, then checks the files, the snapshot box, the status text and the recorded dialogs.
 * Tests that need snapshots in the Snapshots folder write them before they ask for the window,
 * which then shows the newest one of its drive. Answers to dialogs are queued before the click
 * that uses them, because the command runs to its end inside that call. The last fixture leaves
 * the window out and opens the real Qt file dialogs, which a timer reads and cancels.
 */
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

// Seconds since 1970 for a time of day on 19 June 2003, UTC; the base is that day's midnight.
// At(9, 0) is 1055980800 + 32400 = 1056013200. Snapshots written with different times have a
// definite newest one, which the window selects.
long long At(int hour, int minute) { return 1055980800LL + hour * 3600LL + minute * 60LL; }

class SnapshotCommandsTest : public WindowTest {
 protected:
  // Converts the text only. A path in drive-letter form has to go through platform.HostPath first,
  // as the dialogs answer with host paths.
  QString Host(const std::string& path) { return QString::fromStdString(path); }
};

// The trash keeps it for the user to restore, with its record: Delete Snapshot need not ask.
TEST_F(SnapshotCommandsTest, DeletingMovesTheOnlySnapshotToTheTrashAndLeavesNoneSelected) {
  // Deleting moves files into the trash under this home, so it has to exist before the click and
  // until the trash has been read.
  TemporaryHome home;
  std::string only = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  { std::ofstream(only + ".record") << "its record"; }
  TDriftmark& w = Window();
  Controls ui(w);
  ASSERT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 090000.txt");
  w.DeleteSnapClick();
  EXPECT_FALSE(std::filesystem::exists(only));
  EXPECT_FALSE(std::filesystem::exists(only + ".record"));
  // The whole content is compared, so the file must arrive in the trash unchanged, CR LF line ends
  // included.
  EXPECT_EQ(ReadBytes(home.DataFolder() + "/Trash/files/Snap Of C on 1962003, 090000.txt"),
            "100\r\n\r\nDirectory: C:\\\r\n");
  EXPECT_EQ(ReadBytes(home.DataFolder() + "/Trash/files/Snap Of C on 1962003, 090000.txt.record"), "its record");
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_TRUE(dialogs->errors.empty());
  // No other snapshot of the drive is left to select, so the box is empty and the information line
  // falls back to its text for none.
  EXPECT_EQ(ui.SnapFileName->currentText(), "");
  EXPECT_EQ(ui.SnapInfo->text(), "No Snapshot Taken");
  // Said where it went, and still said after the window repaints.
  const char* said = "\"Snap Of C on 1962003, 090000.txt\" was moved to the trash, from where it can be restored.";
  EXPECT_EQ(w.StatusText(), said);
  w.show();
  w.repaint();
  EXPECT_EQ(w.StatusText(), said);
}

TEST_F(SnapshotCommandsTest, WithNoTrashDeletingAsksBeforeDeletingForGood) {
  // Without a trash the data folder itself is absent too, which is the reason that the question
  // below gives.
  TemporaryHome home(/*withTrash=*/false);
  std::string only = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  { std::ofstream(only + ".record") << "its record"; }
  TDriftmark& w = Window();
  Controls ui(w);
  // The same window is asked twice: the first answer is No and must leave everything in place, the
  // second is Yes.
  dialogs->confirmAnswer = false;
  w.DeleteSnapClick();
  EXPECT_TRUE(std::filesystem::exists(only));
  EXPECT_TRUE(std::filesystem::exists(only + ".record"));
  // Why, and No unless the user chooses Yes.
  EXPECT_EQ(dialogs->questions,
            std::vector<QString>{QString::fromStdString(
                "\"Snap Of C on 1962003, 090000.txt\" cannot be moved to the trash: the trash folder " +
                home.DataFolder() + "/Trash cannot be made, as " + home.DataFolder() +
                " does not exist. Delete it for good?")});
  EXPECT_EQ(dialogs->defaultAnswers, std::vector<Dialogs::Answer>{Dialogs::Answer::kNo});
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 090000.txt");
  // A declined deletion leaves no note on the status line.
  EXPECT_EQ(w.StatusText(), "");

  dialogs->confirmAnswer = true;
  w.DeleteSnapClick();
  EXPECT_FALSE(std::filesystem::exists(only));
  EXPECT_FALSE(std::filesystem::exists(only + ".record")) << "gone with its snapshot, without a second question";
  // The questions were not cleared in between, so 2 means one for each click; a separate question
  // about the record would make it 3.
  EXPECT_EQ(dialogs->questions.size(), 2u);
  // Deleting for good must not create the missing data folder on the way.
  EXPECT_FALSE(std::filesystem::exists(home.DataFolder()));
  EXPECT_TRUE(dialogs->errors.empty());
  EXPECT_EQ(ui.SnapFileName->currentText(), "");
  EXPECT_EQ(w.StatusText(), "\"Snap Of C on 1962003, 090000.txt\" was deleted for good.");
}

// One state in which no snapshot can be acted on, with the hint that each command gives for it. In
// the two texts, MISSING stands for the full path of the typed name, which is known only once the
// temporary folder exists.
struct NoSnapshotCase {
  const char* label;
  const char* typedName;  // typed into the snapshot box; null: as the drive's list leaves it
  bool withSnapshot;      // whether drive C has a snapshot
  const char* deleteText;
  const char* renameText;
};

class NoSnapshotTest : public SnapshotCommandsTest, public ::testing::WithParamInterface<NoSnapshotCase> {};

// Delete and Rename say that there is nothing to act on, and offer no dialog.
TEST_P(NoSnapshotTest, DeleteAndRenameSaySo) {
  const NoSnapshotCase& param = GetParam();
  if (param.withSnapshot) WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  TDriftmark& w = Window();
  Controls ui(w);
  // This tests the pointer, not the text: an empty typedName still gets here and clears the box,
  // although the drive has a snapshot that was selected.
  if (param.typedName) {
    ui.SnapFileName->setEditText(QString::fromUtf8(param.typedName));
    w.SnapFileNameChange();
  }
  // This has to be the name typed in the third case, resolved in the Snapshots folder. The other
  // cases' texts contain no MISSING and stay as they are.
  std::string missing = work.Path() + "/Snapshots/gone.txt";
  // Both commands run on the same window, so this also checks that the first one leaves the state
  // as it was for the second. The hints are cleared in each round, and exactly one is expected per
  // click.
  for (auto [click, text] : {std::pair{&TDriftmark::DeleteSnapClick, param.deleteText},
                             std::pair{&TDriftmark::RenameSnapClick, param.renameText}}) {
    dialogs->hints.clear();
    (w.*click)();
    QString expected = QString::fromUtf8(text).replace("MISSING", QString::fromStdString(missing));
    EXPECT_EQ(dialogs->hints, std::vector<QString>{expected});
    EXPECT_TRUE(dialogs->errors.empty());
  }
  // Rename gave up before its file dialog, and Delete before its question.
  EXPECT_TRUE(dialogs->saveStarts.empty());
  EXPECT_TRUE(dialogs->questions.empty());
  if (param.withSnapshot) {
    // A typed name that matches no file must not make the command fall back on the snapshot that
    // does exist.
    EXPECT_TRUE(std::filesystem::exists(work.Path() + "/Snapshots/Snap Of C on 1962003, 090000.txt"));
  }
}

// The cases differ in what the user can do next: with no snapshot there is nothing to choose, with
// an empty box there is one to choose, and a wrong name is shown with its full path.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoSnapshotTest,
    ::testing::Values(NoSnapshotCase{"none of the drive", nullptr, false, "C:\\ has no snapshot to delete.",
                                     "C:\\ has no snapshot to rename."},
                      NoSnapshotCase{"none chosen", "", true, "No snapshot of C:\\ is chosen to delete: choose one first.",
                                     "No snapshot of C:\\ is chosen to rename: choose one first."},
                      NoSnapshotCase{"a name typed that names none", "gone.txt", true,
                                     "There is no snapshot to delete: MISSING does not exist.",
                                     "There is no snapshot to rename: MISSING does not exist."}),
    LabelName());

// A letter given again to another disk: the earlier disk's snapshots are not offered, and
// the box and Find Changes say why.
TEST_F(SnapshotCommandsTest, SnapshotsOfAnotherDiskUnderTheLetterAreNotOffered) {
  // The device path is the same for both disks, so only the identifier tells them apart.
  platform.SetFileSystem('C', "uuid-a", "/dev/sdb1");
  TDriftmark& w = Window();
  Controls ui(w);
  w.TakeSnapClick();
  ASSERT_EQ(ui.SnapFileName->count(), 1);
  EXPECT_EQ(ui.SnapFileName->toolTip(), "");

  platform.SetFileSystem('C', "uuid-b", "/dev/sdb1");
  // The list is built again here, now under the second disk's identifier. The snapshot's file is
  // still in the folder but is left out.
  w.DriveBoxChange();
  EXPECT_EQ(ui.SnapFileName->count(), 0);
  QString why = ui.SnapFileName->toolTip();
  EXPECT_TRUE(why.startsWith("One snapshot of C:\\ taken of another disk that had this letter before (Snap Of C on"))
      << why.toStdString();
  w.FindChangesClick();
  ASSERT_EQ(dialogs->hints.size(), 1u);
  // The hint ends with the very text of the tooltip, so the two places cannot give different
  // reasons.
  EXPECT_TRUE(dialogs->hints[0].endsWith(why)) << dialogs->hints[0].toStdString();
  // No report was made and opened from the other disk's snapshot.
  EXPECT_TRUE(platform.opened.empty());
}

TEST_F(SnapshotCommandsTest, RenamingInsideSnapshotsKeepsItListedAndSelected) {
  WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  // The later time makes this the selected snapshot, so it is the one renamed; the older one is
  // there as a wrong candidate to fall back to.
  std::string newer = WriteSnapshotFile("Snap Of C on 1962003, 120000.txt", "Directory: C:\\", At(12, 0));
  { std::ofstream(newer + ".record") << "its record"; }
  TDriftmark& w = Window();
  Controls ui(w);
  dialogs->saveAnswers.push_back(Host(work.Path() + "/Snapshots/Before the update.txt"));
  w.RenameSnapClick();
  EXPECT_FALSE(std::filesystem::exists(newer + ".record"));
  EXPECT_EQ(ReadBytes(work.Path() + "/Snapshots/Before the update.txt.record"), "its record") << "the record follows";
  // The dialog started in Snapshots, with the current name filled in.
  using Start = std::pair<QString, QString>;
  // Folder and name are passed separately, and the folder ends in a slash.
  std::vector<Start> expectedStarts{{Host(work.Path() + "/Snapshots/"), "Snap Of C on 1962003, 120000.txt"}};
  EXPECT_EQ(dialogs->saveStarts, expectedStarts);
  EXPECT_EQ(ui.SnapFileName->currentText(), "Before the update.txt");
  // The dialog answered with a host path, while the window keeps the drive-letter form: the work
  // folder is drive W:.
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\Before the update.txt");
  // The new name holds no date, so the time shown cannot come from it: it is At(12, 0), kept
  // through the rename.
  EXPECT_EQ(ui.SnapInfo->text(), "Snapshot taken on 19-6-2003 at 12:00pm");
  // findText returns -1 when nothing matches, so 0 or more means listed and below 0 means gone
  // from the list.
  EXPECT_GE(ui.SnapFileName->findText("Before the update.txt"), 0);
  EXPECT_LT(ui.SnapFileName->findText("Snap Of C on 1962003, 120000.txt"), 0);
}

// The other snapshot must not become selected, or the rename would look done.
TEST_F(SnapshotCommandsTest, RenamingOntoAnExistingFileReplacesNothingSaysWhyAndKeepsTheSnapshotSelected) {
  std::string older = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  std::string newer = WriteSnapshotFile("Snap Of C on 1962003, 120000.txt", "Directory: C:\\", At(12, 0));
  std::string olderBytes = ReadBytes(older);
  std::string newerBytes = ReadBytes(newer);
  TDriftmark& w = Window();
  Controls ui(w);
  // Stops the test unless the newer snapshot is selected; otherwise the rename below would be of
  // the older file onto itself.
  ASSERT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 120000.txt");
  dialogs->saveAnswers.push_back(Host(older));
  w.RenameSnapClick();
  EXPECT_EQ(ReadBytes(newer), newerBytes);
  EXPECT_EQ(ReadBytes(older), olderBytes);
  EXPECT_EQ(dialogs->errors, std::vector<QString>{"Cannot rename \"Snap Of C on 1962003, 120000.txt\" to \"Snap Of C on "
                                                  "1962003, 090000.txt\": a file or folder of that name already exists."});
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\Snap Of C on 1962003, 120000.txt");
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 120000.txt");
  EXPECT_EQ(ui.SnapInfo->text(), "Snapshot taken on 19-6-2003 at 12:00pm");
}

// A stale record in the way of the snapshot's record: the snapshot does not go without its own.
TEST_F(SnapshotCommandsTest, RenamingWhereTheRecordsNameIsTakenMovesNeither) {
  std::string only = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  { std::ofstream(only + ".record") << "its record"; }
  // Only the record's new name is taken; Mine.txt itself is free. A check of the snapshot's name
  // alone would let the rename begin.
  std::string stale = work.Path() + "/Snapshots/Mine.txt.record";
  { std::ofstream(stale) << "stale"; }
  TDriftmark& w = Window();
  Controls ui(w);
  dialogs->saveAnswers.push_back(Host(work.Path() + "/Snapshots/Mine.txt"));
  w.RenameSnapClick();
  EXPECT_TRUE(std::filesystem::exists(only));
  EXPECT_EQ(ReadBytes(only + ".record"), "its record");
  EXPECT_EQ(ReadBytes(stale), "stale");
  // The snapshot must not stay behind under the new name, or it would stand next to a record that
  // is not its own.
  EXPECT_FALSE(std::filesystem::exists(work.Path() + "/Snapshots/Mine.txt"));
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_TRUE(dialogs->errors[0].contains("a file or folder of that name already exists"))
      << dialogs->errors[0].toStdString();
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 090000.txt");
}

TEST_F(SnapshotCommandsTest, CancellingTheRenameChangesNothing) {
  std::string only = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  TDriftmark& w = Window();
  Controls ui(w);
  // An empty optional is what a cancelled dialog returns, as the tests of the desktop's dialogs
  // below confirm.
  dialogs->saveAnswers.push_back(std::nullopt);
  w.RenameSnapClick();
  EXPECT_TRUE(std::filesystem::exists(only));
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 090000.txt");
}

TEST_F(SnapshotCommandsTest, LoadingASnapshotOfAnotherDriveSwitchesToThatDrive) {
  WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", At(9, 0));
  WriteSnapshotFile("Snap Of D on 1962003, 100000.txt", "Directory: D:\\", At(10, 0));
  // This snapshot of D: lies on drive C: and outside Snapshots, so neither its folder nor the
  // drive that holds it can be what selects D:.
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
  // The list holds just the snapshot of D: from the Snapshots folder. The loaded file is shown as
  // the box's text without becoming an item, so the text and item 0 differ.
  EXPECT_EQ(ui.SnapFileName->count(), 1);
  EXPECT_EQ(ui.SnapFileName->itemText(0), "Snap Of D on 1962003, 100000.txt");
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of D on 1962003, 110000.txt");
  // The host path from the dialog is mapped back to the drive it lies on, C:, although the window
  // now works on D:.
  EXPECT_EQ(w.CurrentSnapshotPath, "C:\\kept\\Snap Of D on 1962003, 110000.txt");
}

TEST_F(SnapshotCommandsTest, LoadingAFileOfNoListedDriveChangesNothingAndSaysSo) {
  driveC.WriteFile("stray.txt", "1\r\n\r\nDirectory: Q:\\\r\n");
  // One line only, so the third line, which should name the drive, is missing. stray.txt has that
  // line, but it names a drive that the platform was not given.
  driveC.WriteFile("short.txt", "1\r\n");
  TDriftmark& w = Window();
  for (auto [file, why] :
       {std::pair{"C:\\stray.txt", "a snapshot of Q:\\, a drive that this machine does not have now"},
        std::pair{"C:\\short.txt", "it is no snapshot: its third line is empty or missing, where a snapshot's names "
                                    "its drive, such as \"Directory: C:\\\""}}) {
    dialogs->errors.clear();
    dialogs->openAnswers.push_back(Host(*platform.HostPath(file)));
    w.LoadSnapClick();
    EXPECT_EQ(w.DrivePath, "C:\\");
    // The folder without a file name is how the window holds "no snapshot selected"; View Snapshot
    // opens that folder in this state.
    EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\");
    ASSERT_EQ(dialogs->errors.size(), 1u);
    // A snapshot, loaded from anywhere, is named by its host path, as the dialog showed it.
    EXPECT_EQ(dialogs->errors[0].toStdString(), Shown(file) + ": " + why);
  }
}

TEST_F(SnapshotCommandsTest, ViewWithoutASnapshotOpensTheSnapshotsFolder) {
  TDriftmark& w = Window();
  w.ViewSnapClick();
  ASSERT_EQ(platform.opened.size(), 1u);
  // With nothing selected the current path is the folder itself, and that is what gets opened.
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

// The desktop's own dialogs, answered by a timer as a user would.
class DesktopDialogsTest : public ::testing::Test {
 protected:
  // Runs a dialog and notes how it showed itself; cancels it.
  template <typename Run>
  void Note(Run run) {
    // The timer has to be set before run(), which blocks in the dialog's own event loop; that loop
    // then fires the timer while the dialog is up.
    QTimer::singleShot(0, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      folder = dialog->directory().absolutePath();
      // selectedFiles() gives full paths and may be empty, so first() is guarded and only the file
      // name is kept.
      name = dialog->selectedFiles().isEmpty() ? QString() : QFileInfo(dialog->selectedFiles().first()).fileName();
      // Rejecting comes last, after everything has been read; it ends the dialog's loop and lets
      // run() return.
      dialog->reject();
    });
    EXPECT_EQ(run(), std::nullopt);
  }

  TempFolder snapshots;
  DesktopDialogs dialogs;
  // Filled in by the timer while the dialog is open, so they are meaningful only after Note has
  // returned.
  QString title, folder, name;
};

TEST_F(DesktopDialogsTest, RenameSnapshotStartsInTheFolderWithTheCurrentNameFilledIn) {
  QString start = QString::fromStdString(snapshots.Path());
  Note([&] {
    return dialogs.ChooseSnapshotName(nullptr, {.folder = start, .currentName = "Snap Of C on 1962003, 090000.txt"});
  });
  EXPECT_EQ(title, "Rename Snapshot");
  // absolutePath() has no slash at its end, so start must be given without one for the two to be
  // equal.
  EXPECT_EQ(folder, start);
  EXPECT_EQ(name, "Snap Of C on 1962003, 090000.txt");
}

TEST_F(DesktopDialogsTest, LoadSnapshotStartsInTheFolder) {
  QString start = QString::fromStdString(snapshots.Path());
  // Opening takes only a folder and no name to fill in, so name is not checked here.
  Note([&] { return dialogs.ChooseSnapshotToOpen(nullptr, start); });
  EXPECT_EQ(title, "Load Snapshot");
  EXPECT_EQ(folder, start);
}

}  // namespace
}  // namespace driftmark::testing
