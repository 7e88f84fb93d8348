/*
 * Runs Find Changes through the real window against temporary drives and checks the report file,
 * what is handed to the opener, the dialogs and the status line. The fixture fills C:, and
 * SnapshotThenChange takes a snapshot and then alters the drive, so that a pass has known
 * differences to find. The tests steer a pass through the platform double: a drive that does not
 * answer, a callback at each look-up, another opener program. These are set before the click,
 * because FindChangesClick returns only when the pass is over. Refusals arrive as hints and
 * failures as errors, and the tests keep the two apart.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "panel_probe.h"
#include "support/case_names.h"
#include "viewer/change_viewer.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

class FindChangesWindowTest : public WindowTest {
 protected:
  // gone.txt has to be there before the snapshot, or its removal could not count as a deletion.
  // kept.txt is never touched, so a report that counted it would upset the totals.
  FindChangesWindowTest() {
    driveC.WriteFile("kept.txt", "kept");
    driveC.WriteFile("gone.txt", "gone");
    platform.diskSpace["C:\\"] = DiskSpace{1000, 51000};
  }

  // The same file that the window calls W:\Reports\..., as the host sees it: W: stands for the
  // work folder. The name is a constant, so it holds only while the window names its report alike
  // on every run.
  std::string ReportHost() const { return work.Path() + "/Reports/Changes Of C on 1962003, 143005.txt"; }

  // Takes a snapshot through the window, then makes one change of each kind.
  TDriftmark& SnapshotThenChange() {
    TDriftmark& w = Window();
    w.show();
    w.TakeSnapClick();
    // Both changes must follow the snapshot, or they would be part of the recorded state. Against
    // it the drive now has new.txt more and gone.txt less: 1 new, 0 modified, 1 deleted.
    std::filesystem::remove(driveC.Path() + "/gone.txt");
    driveC.WriteFile("new.txt", "new");
    return w;
  }
};

TEST_F(FindChangesWindowTest, WritesTheReportAndOpensIt) {
  TDriftmark& w = SnapshotThenChange();
  w.FindChangesClick();
  std::vector<std::string> lines = ReadLines(ReportHost());
  // Stops the test here if the report is too short, since lines[1] is read next.
  ASSERT_GE(lines.size(), 3u);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the line begins with this text. What follows "as at" is left open.
  EXPECT_EQ(lines[1].rfind("Report of Changes on C:\\ as at ", 0), 0u) << lines[1];
  EXPECT_NE(std::find(lines.begin(), lines.end(), "C:\\new.txt"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "C:\\gone.txt"), lines.end());
  ASSERT_EQ(platform.opened.size(), 1u);
  // The opener is given the file and then its folder, both as window paths with the drive letter
  // and not as host paths.
  EXPECT_EQ(platform.opened[0].first, "W:\\Reports\\Changes Of C on 1962003, 143005.txt");
  EXPECT_EQ(platform.opened[0].second, "W:\\Reports\\");
  EXPECT_EQ(w.ReportFileName, "W:\\Reports\\Changes Of C on 1962003, 143005.txt");
  EXPECT_EQ(w.LastScan, LastScanKind::kFindChanges);
  EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [1 new, 0 modified, 1 deleted]");
  EXPECT_TRUE(dialogs->errors.empty());
  ExpectIdle(w);
}

// The status bar names F4, which shows the report's changes in the change viewer.
TEST_F(FindChangesWindowTest, F4ShowsTheChangesOfTheReportJustWritten) {
  TDriftmark& w = SnapshotThenChange();
  auto* key = w.findChild<QLabel*>(QStringLiteral("ChangesKey"));
  ASSERT_NE(key, nullptr);
  // A snapshot alone leaves the F4 hint hidden; it appears once there is a report to show.
  EXPECT_FALSE(key->isVisible());
  w.FindChangesClick();
  EXPECT_TRUE(key->isVisible());
  EXPECT_EQ(key->text(), QStringLiteral("F4 shows the changes"));
  // Qt matches a window's shortcuts only while that window is active, so activation comes before
  // the key press.
  Activate(w);
  QTest::keyClick(&w, Qt::Key_F4);
  auto* viewer = w.findChild<ChangeViewer*>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_TRUE(viewer->StatusText().startsWith(QStringLiteral("Shown: 1 new, 0 modified, 1 deleted, 0 moved;")))
      << viewer->StatusText().toStdString();
  // The viewer was found as a child of the window. Deleting it here takes it out of its parent's
  // list of children, so the window does not delete it a second time.
  delete viewer;
}

TEST_F(FindChangesWindowTest, NoOptionTickedWritesNothingAndSaysWhy) {
  TDriftmark& w = SnapshotThenChange();
  Controls ui(w);
  ui.NewCheck->setChecked(false);
  ui.ModCheck->setChecked(false);
  ui.DelCheck->setChecked(false);
  w.FindChangesClick();
  EXPECT_TRUE(ListingOrder(work.Path() + "/Reports").empty());
  EXPECT_TRUE(platform.opened.empty());
  // Still the snapshot taken by SnapshotThenChange: a pass that is refused does not become the
  // last scan.
  EXPECT_EQ(w.LastScan, LastScanKind::kSnapshot);
  EXPECT_EQ(dialogs->hints, std::vector<QString>{"Find Changes has nothing to look for: tick New Files, Modified "
                                                 "Files or Deleted Files, the changes that the report is to list."});
  EXPECT_TRUE(dialogs->errors.empty());
}

TEST_F(FindChangesWindowTest, ADriveThatDoesNotAnswerIsNamedWithTheReasonAndLeftAlone) {
  TDriftmark& w = SnapshotThenChange();
  // Set only after the snapshot, which needs the drive to answer; the failure then meets Find
  // Changes alone.
  platform.unanswering.insert("C:\\");
  w.FindChangesClick();
  EXPECT_TRUE(ListingOrder(work.Path() + "/Reports").empty());
  EXPECT_EQ(w.LastScan, LastScanKind::kSnapshot);
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(),
            "C:\\ (" + driveC.Path() + "): the drive does not tell its free space: Input/output error");
}

TEST_F(FindChangesWindowTest, StopDuringThePassLeavesNoReportAndOpensNothing) {
  TDriftmark& w = SnapshotThenChange();
  Controls ui(w);
  // The timer is queued before the pass and can fire only when events are processed.
  // FindChangesClick is called directly, so that happens inside the pass, and the Stop click falls
  // in the middle of it.
  QTimer::singleShot(0, &w, [&ui] { ui.StopSnap->click(); });
  w.FindChangesClick();
  EXPECT_EQ(ListingOrder(work.Path() + "/Reports"), std::vector<std::string>{});
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_TRUE(w.StopRequestedFlag);
  w.repaint();
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
  ExpectIdle(w);
}

// Escape pressed while the drive is walked for new files, and let go before the snapshot is
// read: no report is left to be listed as the newest, none is opened, and the status tells of
// a cancelled scan, on every repaint too.
TEST_F(FindChangesWindowTest, EscapeTappedDuringTheWalkForNewFilesCancelsThePass) {
  TDriftmark& w = SnapshotThenChange();
  int lookups = 0;
  platform.beforeLookup = [&](const std::string& path) {
    if (!path.starts_with("C:\\")) return;  // the snapshot's own look-up comes first
    ++lookups;
    // The key goes down at the first entry of C: looked up and up again at the second.
    if (lookups == 1) QTest::keyPress(&w, Qt::Key_Escape);
    if (lookups == 2) QTest::keyRelease(&w, Qt::Key_Escape);
  };
  w.FindChangesClick();
  // The callback holds a reference to the local counter, so it is taken out before the test ends.
  platform.beforeLookup = nullptr;
  EXPECT_EQ(ListingOrder(work.Path() + "/Reports"), std::vector<std::string>{});
  EXPECT_TRUE(platform.opened.empty());
  // The key is up again by now, so the cancelled status below rests on the press having been
  // remembered, not on the key's present state.
  EXPECT_FALSE(w.EscapeDown());
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
  w.repaint();
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
  ExpectIdle(w);
}

// Without a snapshot to compare with, the pass does not start: it says what to do instead.
TEST_F(FindChangesWindowTest, WithoutASnapshotItSaysToTakeOrChooseOneFirst) {
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  ASSERT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\");  // no snapshot of C yet
  w.FindChangesClick();
  EXPECT_EQ(dialogs->hints, std::vector<QString>{"C:\\ has no snapshot yet: take one first with Take Snapshot."});

  w.TakeSnapClick();
  // The second half has a snapshot on the drive but none chosen. The handler is called after the
  // box is emptied so that the window takes up the empty name, and the earlier hint is cleared so
  // that only the new one is compared.
  ui.SnapFileName->lineEdit()->clear();
  w.SnapFileNameChange();
  dialogs->hints.clear();
  w.FindChangesClick();
  EXPECT_EQ(dialogs->hints, std::vector<QString>{"No snapshot of C:\\ is chosen: choose one first."});
  EXPECT_TRUE(dialogs->errors.empty());
  EXPECT_TRUE(ListingOrder(work.Path() + "/Reports").empty());
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_EQ(w.LastScan, LastScanKind::kSnapshot);
  ExpectIdle(w);
}

TEST_F(FindChangesWindowTest, ASnapshotThatCannotBeOpenedIsReportedAndTheWindowWorksOn) {
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  ui.SnapFileName->setEditText("missing.txt");
  w.SnapFileNameChange();
  // The missing snapshot must be told once and in the same words whether New Files is ticked or
  // not. The errors are cleared in each round, or the second would find two.
  for (bool wantNew : {true, false}) {
    ui.NewCheck->setChecked(wantNew);
    dialogs->errors.clear();
    w.FindChangesClick();
    ASSERT_EQ(dialogs->errors.size(), 1u);
    EXPECT_EQ(dialogs->errors[0].toStdString(), Shown("W:\\Snapshots\\missing.txt") + ": No such file or directory");
    EXPECT_TRUE(ListingOrder(work.Path() + "/Reports").empty());
    EXPECT_TRUE(platform.opened.empty());
    EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
    ExpectIdle(w);
  }
}

struct OpenerCase {
  const char* label;
  std::string program;  // what opens files in the desktop's place
  std::string reason;   // why it failed; empty when it did not
};

class ReportOpenerTest : public FindChangesWindowTest, public ::testing::WithParamInterface<OpenerCase> {};

TEST_P(ReportOpenerTest, AFailingOpenerIsToldWithTheReportAndItsFolder) {
  // Chosen before the window is built and long before the report is handed over.
  platform.openerProgram = GetParam().program;
  TDriftmark& w = SnapshotThenChange();
  w.FindChangesClick();
  ExpectIdle(w);
  // A failure ends the wait as soon as it is told, within ten seconds at most. For the opener that
  // succeeds, silence is the result, so the full 500 milliseconds pass before it is accepted.
  bool told = WaitUntil([&] { return !dialogs->errors.empty(); },
                        GetParam().reason.empty() ? std::chrono::milliseconds(500) : std::chrono::seconds(10));
  if (GetParam().reason.empty()) {
    EXPECT_FALSE(told) << dialogs->errors[0].toStdString();
    return;
  }
  ASSERT_TRUE(told);
  EXPECT_EQ(dialogs->errors, std::vector<QString>{QString::fromStdString(
                                 "Cannot open the report \"Changes Of C on 1962003, 143005.txt\" with the desktop's "
                                 "default application: " +
                                 GetParam().reason + ".\nIt is in the folder " + work.Path() + "/Reports/")});
  // A failed opening costs nothing of the report: it is still in its folder, with more than its
  // first three lines.
  EXPECT_GT(ReadLines(ReportHost()).size(), 3u);
}

// "true" and "false" are the standard commands that do nothing but end with status 0 and 1, so
// they stand in for an opener that works and one that fails. The third name must not exist on the
// machine.
INSTANTIATE_TEST_SUITE_P(
    Openers, ReportOpenerTest,
    ::testing::Values(OpenerCase{"succeeding", "true", ""},
                      OpenerCase{"failing", "false",
                                 "the opener did not take its command line (false ended with status 1)"},
                      OpenerCase{"missing", "driftmark-no-such-opener", "driftmark-no-such-opener is not installed"}),
    LabelName());

}  // namespace
}  // namespace driftmark::testing
