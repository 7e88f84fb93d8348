/*
 * Tests the window's drive box against a test platform whose drives come, go or fail. The first
 * group changes the mounts, waits for the window to list the drives again and checks the list, the
 * selection and the snapshot that goes with it. The second group puts a drive or a typed text in a
 * bad state, starts a scan or the rules dialog, and expects one error message with no file
 * written. The fixtures write their snapshot files before a test makes its window, so that the
 * window finds them at its start.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

constexpr long long k1300 = 1056027600;  // 19 June 2003, 13:00 UTC

std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
  return items;
}

// C: and D: each get one snapshot, an hour apart, so the snapshot's name and time shown in the
// window tell which drive it took as selected: 12:00 for C:, 13:00 for D:.
class DriveListWindowTest : public WindowTest {
 protected:
  DriveListWindowTest() {
    WriteSnapshotFile("Snap Of C on 1962003, 120000.txt", "Directory: C:\\", k1300 - 3600);
    WriteSnapshotFile("Snap Of D on 1962003, 130000.txt", "Directory: D:\\", k1300);
  }

  // The window with D: picked, as a user picks it.
  TDriftmark& WindowOnD() {
    TDriftmark& w = Window();
    Controls ui(w);
    // The keys replace the box's text only because all of it is selected first; otherwise they
    // would be added to the drive already shown.
    ui.DriveBox->lineEdit()->selectAll();
    QTest::keyClicks(ui.DriveBox->lineEdit(), "D:\\");
    return w;
  }

  // Tells the window that the mounts changed, and waits until it has listed the drives again.
  void MountsChange() {
    // The count is taken before the signal, so a refresh that comes at once is still seen as a new
    // one. A failed wait ends only this helper, and the calling test goes on to its own checks.
    int before = platform.refreshes;
    platform.SignalMountChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform.refreshes > before; }, 5000)) << "the window never listened";
  }

  // A folder without a letter until a test adds it to the platform as E:.
  TempFolder driveE;
};

TEST_F(DriveListWindowTest, ADriveThatComesIsListedAndTheSelectionStays) {
  TDriftmark& w = WindowOnD();
  Controls ui(w);
  platform.AddDrive('E', driveE.Path());
  MountsChange();
  EXPECT_EQ(Items(ui.DriveBox), (std::vector<std::string>{"C:\\", "D:\\", "E:\\", "W:\\"}));
  // E: is sorted in before W:, so it has index 2; its tooltip gives the host folder and the file
  // system type.
  EXPECT_EQ(ui.DriveBox->itemData(2, Qt::ToolTipRole).toString().toStdString(), driveE.Path() + " (testfs)");
  EXPECT_EQ(ui.DriveBox->currentText(), "D:\\");
  EXPECT_EQ(w.DrivePath, "D:\\");
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of D on 1962003, 130000.txt");
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\Snap Of D on 1962003, 130000.txt");
  EXPECT_EQ(ui.SnapInfo->text(), "Snapshot taken on 19-6-2003 at 01:00pm");
}

// The 12:00 snapshot of C: must replace the 13:00 one of D:, in the box, in the path and in the
// line of information alike.
TEST_F(DriveListWindowTest, WhenTheSelectedDriveGoesTheFirstFixedOneIsChosenAsAtStart) {
  TDriftmark& w = WindowOnD();
  Controls ui(w);
  platform.RemoveDrive('D');
  MountsChange();
  EXPECT_EQ(Items(ui.DriveBox), (std::vector<std::string>{"C:\\", "W:\\"}));
  EXPECT_EQ(ui.DriveBox->currentText(), "C:\\");
  EXPECT_EQ(w.DrivePath, "C:\\");
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 120000.txt");
  EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\Snap Of C on 1962003, 120000.txt");
  EXPECT_EQ(ui.SnapInfo->text(), "Snapshot taken on 19-6-2003 at 12:00pm");
}

TEST_F(DriveListWindowTest, ATypedTextThatNamesNoDriveIsLeftAsTyped) {
  TDriftmark& w = Window();
  Controls ui(w);
  ui.DriveBox->lineEdit()->selectAll();
  QTest::keyClicks(ui.DriveBox->lineEdit(), "Q:\\");
  // The drive that goes is neither the typed one nor C:, so the list does change while the text in
  // the box has to stay.
  platform.RemoveDrive('D');
  MountsChange();
  EXPECT_EQ(ui.DriveBox->currentText(), "Q:\\");
  EXPECT_EQ(w.DrivePath, "Q:\\");
}

TEST_F(DriveListWindowTest, AChangeDuringAScanWaitsUntilTheScanEnds) {
  driveC.WriteFile("a.txt", "alpha");
  TDriftmark& w = Window();
  Controls ui(w);
  std::vector<std::string> itemsDuringTheScan;
  platform.beforeLookup = [&](const std::string&) {
    // The hook runs for each lookup of the walk, but acts on the first only: the list it stores is
    // not empty afterwards.
    if (!itemsDuringTheScan.empty()) return;
    platform.RemoveDrive('D');
    platform.SignalMountChange();
    QTest::qWait(50);  // the window hears of it while the walk goes on
    itemsDuringTheScan = Items(ui.DriveBox);
  };
  w.TakeSnapClick();
  EXPECT_EQ(itemsDuringTheScan, (std::vector<std::string>{"C:\\", "D:\\", "W:\\"}));
  // No wait is needed here: the held back change has been handled by the time the click returns,
  // and by a single refresh.
  EXPECT_EQ(Items(ui.DriveBox), (std::vector<std::string>{"C:\\", "W:\\"}));
  EXPECT_EQ(platform.refreshes, 1);
  EXPECT_EQ(ui.DriveBox->currentText(), "C:\\");
  // The new snapshot is selected, not the 12:00 one of the fixture, so the late refresh did not
  // undo the scan's result.
  EXPECT_EQ(ui.SnapFileName->currentText(), "Snap Of C on 1962003, 143005.txt");
  EXPECT_TRUE(dialogs->errors.empty());
  ExpectIdle(w);
}

TEST_F(DriveListWindowTest, AProblemWithTheRecordedLettersIsToldOnceWhileItLasts) {
  // Set before the window is made, so the first message comes from its start and not from a mount
  // change.
  platform.lettersProblem = "/data/Drive Letters.txt: line 2: no time ends it";
  TDriftmark& w = Window();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(), *platform.lettersProblem);
  MountsChange();
  EXPECT_EQ(dialogs->errors.size(), 1u);
  // One listing without the problem ends it, so the next problem is told again, as the second
  // message.
  platform.lettersProblem.reset();
  MountsChange();
  platform.lettersProblem = "/data/Drive Letters.txt: No space left on device";
  MountsChange();
  ASSERT_EQ(dialogs->errors.size(), 2u);
  EXPECT_EQ(dialogs->errors[1].toStdString(), *platform.lettersProblem);
  ExpectIdle(w);
}

// The check before each scan: a drive that is gone, replaced or silent, or a text that names
// none (a letter of no drive, a folder of one), is a message naming it, and nothing is walked
// or written.
struct CheckCase {
  const char* label;
  // Runs when the window is up and the text is typed, just before the click.
  std::function<void(TestPlatform&)> arrange;
  std::string typedDrive;   // typed into the drive box; empty: C:
  std::string message;      // with "<C>" and "<D>" for the drives' folders
};

void PrintTo(const CheckCase& value, std::ostream* out) { *out << value.label; }

// C: has a file to walk and a snapshot to compare with, so a scan that stops was stopped by the
// check and not for want of either.
class DriveCheckTest : public WindowTest {
 protected:
  DriveCheckTest() {
    driveC.WriteFile("a.txt", "alpha");
    driveD.WriteFile("Photos/p.jpg", "photo");
    WriteSnapshotFile("Snap Of C on 1962003, 120000.txt", "Directory: C:\\", k1300);
  }

  void TypeDrive(TDriftmark& w, const std::string& text) {
    Controls ui(w);
    ui.DriveBox->lineEdit()->selectAll();
    QTest::keyClicks(ui.DriveBox->lineEdit(), QString::fromStdString(text));
  }

  // Puts the real folders into an expected message, since they are known only at run time. Both
  // marks are three characters long, and the first of each is replaced; a message without marks
  // comes back as it was.
  std::string Expected(std::string message) const {
    for (const auto& [mark, folder] : {std::pair{"<C>", &driveC}, {"<D>", &driveD}})
      if (std::size_t at = message.find(mark); at != std::string::npos) message.replace(at, 3, folder->Path());
    return message;
  }

  void ExpectNothingWritten() {
    // The list has to be exactly the fixture's one file, so a snapshot added, renamed or removed
    // fails the test.
    EXPECT_EQ(ListingOrder(work.Path() + "/Snapshots"), (std::vector<std::string>{"Snap Of C on 1962003, 120000.txt"}));
    EXPECT_TRUE(ListingOrder(work.Path() + "/Reports").empty());
    EXPECT_TRUE(platform.opened.empty());
  }
};

class DriveCheckWindowTest : public DriveCheckTest,
                             public ::testing::WithParamInterface<std::tuple<CheckCase, bool /* Find Changes */>> {};

TEST_P(DriveCheckWindowTest, SaysWhatIsWrongAndScansNothing) {
  const auto& [c, findChanges] = GetParam();
  TDriftmark& w = Window();
  Controls ui(w);
  if (!c.typedDrive.empty()) TypeDrive(w, c.typedDrive);
  // The drive changes behind the window's back: the test signals no mount change, so the box still
  // shows the drive as it was.
  c.arrange(platform);
  (findChanges ? ui.FindChanges : ui.TakeSnap)->click();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(), Expected(c.message));
  ExpectNothingWritten();
  EXPECT_EQ(w.LastScan, LastScanKind::kNone);
  ExpectIdle(w);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, DriveCheckWindowTest,
    ::testing::Combine(
        ::testing::Values(
            CheckCase{"unmounted", [](TestPlatform& p) { p.driveStates['C'] = DriveState::kUnmounted; }, "",
                      "C:\\ (<C>): the drive's file system is no longer mounted there"},
            CheckCase{"replaced", [](TestPlatform& p) { p.driveStates['C'] = DriveState::kReplaced; }, "",
                      "C:\\ (<C>): another file system is mounted there now"},
            CheckCase{"silent", [](TestPlatform& p) { p.unanswering.insert("C:\\"); }, "",
                      "C:\\ (<C>): the drive does not tell its free space: Input/output error"},
            CheckCase{"gone from the list", [](TestPlatform& p) { p.RemoveDrive('C'); }, "",
                      "C:\\: no drive has this letter"},
            CheckCase{"a typed letter of no drive", [](TestPlatform&) {}, "Q:\\", "Q:\\: no drive has this letter"},
            CheckCase{"a folder of a drive", [](TestPlatform&) {}, "D:\\Photos",
                      "D:\\Photos: names no drive; the drive is D:\\ (<D>), and only a whole drive is scanned"},
            CheckCase{"a folder of a drive, with a backslash", [](TestPlatform&) {}, "D:\\Photos\\",
                      "D:\\Photos\\: names no drive; the drive is D:\\ (<D>), and only a whole drive is scanned"},
            CheckCase{"a drive's root in lower case", [](TestPlatform&) {}, "d:\\",
                      "d:\\: names no drive; the drive is D:\\ (<D>), and only a whole drive is scanned"},
            CheckCase{"a letter and a colon", [](TestPlatform&) {}, "D:",
                      "D:: names no drive; a drive is named by its letter, a colon and a backslash, such as C:\\"}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<CheckCase, bool>>& info) {
      // The suffix keeps the two tests of one case apart, as test names in a suite must be unique.
      return CaseName(std::get<0>(info.param).label) + (std::get<1>(info.param) ? "_FindChanges" : "_TakeSnapshot");
    });

// The rules are a drive's: Ctrl+I on a text that names no drive says so, and opens no dialog
// that would save rules for a drive that no walk reads them for.
TEST_F(DriveCheckTest, CtrlIOnATextThatNamesNoDriveSaysSoAndOpensNoRules) {
  TDriftmark& w = Window();
  Activate(w);
  for (const char* typed : {"D:\\Photos", "d:\\", "Q:\\Photos"}) {
    TypeDrive(w, typed);
    // Cleared for each text, so that the count of one below is for this text alone.
    dialogs->errors.clear();
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    // Lets pending events run, so that a dialog opened late would be there for the search below.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs->errors.size(), 1u) << typed;
    EXPECT_TRUE(dialogs->errors[0].startsWith(QString::fromUtf8(typed) + ": ")) << dialogs->errors[0].toStdString();
    EXPECT_EQ(w.findChild<QDialog*>(), nullptr) << typed;
  }
  // The two folders are all the working folder holds, so no rules were saved in it.
  EXPECT_EQ(ListingOrder(work.Path()), (std::vector<std::string>{"Reports", "Snapshots"}));
}

// A snapshot of a folder, as one typed in the drive box once made, is no baseline of the
// drive: comparing with it would take the rest of the drive for new.
TEST_F(DriveCheckTest, FindChangesWithASnapshotOfAFolderSaysSoAndWritesNoReport) {
  // The name says D: but the directory inside is D:\Photos, so the name alone does not show that
  // it covers just a folder.
  WriteSnapshotFile("Snap Of D on 1962003, 110000.txt", "Directory: D:\\Photos", k1300);
  TDriftmark& w = Window();
  Controls ui(w);
  TypeDrive(w, "D:\\Photos");
  // Makes sure that this snapshot is the one selected; without it the refusal could come from
  // having nothing to compare with.
  ASSERT_EQ(ui.SnapFileName->currentText(), "Snap Of D on 1962003, 110000.txt");
  ui.FindChanges->click();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(),
            Expected("D:\\Photos: names no drive; the drive is D:\\ (<D>), and only a whole drive is scanned"));
  EXPECT_TRUE(ListingOrder(work.Path() + "/Reports").empty());
  EXPECT_TRUE(platform.opened.empty());
  ExpectIdle(w);
}

}  // namespace
}  // namespace driftmark::testing
