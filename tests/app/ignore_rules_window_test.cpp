// The dialog of a drive's ignore rules, opened by Ctrl+I: patterns added by the keyboard,
// refused with the reason, removed, and saved where the walks read them.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/rules_dialog.h"
#include "panel_probe.h"
#include "snapshot/deep_record.h"
#include "snapshot/drive_rules.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

void Type(RulesDialog& dialog, const QString& pattern) {
  auto* line = dialog.findChild<QLineEdit*>("Pattern");
  line->setText(pattern);
  QTest::keyClick(line, Qt::Key_Return);
}

std::vector<std::string> Listed(RulesDialog& dialog) {
  std::vector<std::string> listed;
  auto* list = dialog.findChild<QListWidget*>("Rules");
  for (int row = 0; row < list->count(); ++row) listed.push_back(list->item(row)->text().toStdString());
  return listed;
}

TEST_F(WindowTest, CtrlIEditsTheDrivesRulesAndSavesThemForItsWalks) {
  TDriftmark& w = Window();
  Activate(w);
  RulesDialog* dialog = OpenRules(w);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Ignore Rules and Deep Record of C:\\");

  Type(*dialog, "*.tmp");
  Type(*dialog, "[oops");
  EXPECT_TRUE(dialog->isVisible()) << "Enter in the line must not close the dialog";
  EXPECT_EQ(dialog->findChild<QLabel*>("Problem")->text().toStdString(),
            "\"[oops\" is no pattern: its \"[\" is never closed");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("Pattern")->text(), "[oops") << "what was typed stays to be mended";
  // The refusal names what was typed: emptied, the line takes it with it.
  auto* line = dialog->findChild<QLineEdit*>("Pattern");
  line->end(false);
  QTest::keyClick(line, Qt::Key_Backspace);
  EXPECT_NE(dialog->findChild<QLabel*>("Problem")->text(), "") << "the line still holds what was refused";
  line->selectAll();
  QTest::keyClick(line, Qt::Key_Backspace);
  EXPECT_EQ(line->text(), "");
  EXPECT_EQ(dialog->findChild<QLabel*>("Problem")->text(), "");
  Type(*dialog, "cache/");
  Type(*dialog, "junk");
  EXPECT_EQ(Listed(*dialog), (std::vector<std::string>{"*.tmp", "cache/", "junk"}));

  auto* list = dialog->findChild<QListWidget*>("Rules");
  list->setCurrentRow(2);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(Listed(*dialog), (std::vector<std::string>{"*.tmp", "cache/"}));

  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  EXPECT_TRUE(WaitUntil([&] { return w.findChild<RulesDialog*>("IgnoreRules") == nullptr; }));
  IgnoreRules expected;
  expected.Add("*.tmp");
  expected.Add("cache/");
  EXPECT_EQ(SavedDriveRules(platform, "C:\\"), expected);
  EXPECT_EQ(DriveRules(platform, "C:\\"), expected) << "the data folder lies on W:";
}

// The same dialog says what the drive's snapshots record beside them: ticked and saved, the
// window's next snapshot has a deep record with digests; a file whose bytes cannot be read
// is said once the snapshot is written.
TEST_F(WindowTest, CtrlISetsTheDrivesDeepRecordForTheWindowsSnapshots) {
  driveC.WriteFile("a.txt", "alpha");
  driveC.WriteFile("b.txt", "beta");
  TDriftmark& w = Window();
  Activate(w);
  RulesDialog* dialog = OpenRules(w);
  ASSERT_NE(dialog, nullptr);
  auto* deep = dialog->findChild<QCheckBox*>("DeepRecord");
  auto* contents = dialog->findChild<QCheckBox*>("ContentsDigest");
  EXPECT_FALSE(deep->isChecked());
  EXPECT_FALSE(contents->isEnabled()) << "a digest is part of the deep record";
  deep->click();
  contents->click();
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  ASSERT_TRUE(WaitUntil([&] { return w.findChild<RulesDialog*>("IgnoreRules") == nullptr; }));
  EXPECT_EQ(SavedDeepRequest(platform, "C:\\"), (DeepRequest{true, DigestKind::kSha256}));
  EXPECT_EQ(ReadBytes(work.Path() + "/Deep Record C.txt"), "deep sha256\r\n");

  platform.failingReads["C:\\b.txt"] = EIO;
  w.TakeSnapClick();
  std::string deepRecord = ReadBytes(*platform.HostPath(DeepRecordPathOf(w.CurrentSnapshotPath)));
  EXPECT_NE(deepRecord.find("C:\\a.txt\t"), std::string::npos);
  EXPECT_NE(deepRecord.find("\tsha256:!Input/output error\r\n"), std::string::npos) << deepRecord;
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors.front().toStdString(),
            "1 files could not be read whole for their digests; the deep record names each with the reason:\n" +
                *platform.HostPath(DeepRecordPathOf(w.CurrentSnapshotPath)));

  Activate(w);
  dialog = OpenRules(w);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->findChild<QCheckBox*>("ContentsDigest")->isChecked()) << "the saved setting is shown";
  dialog->findChild<QCheckBox*>("DeepRecord")->click();
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  ASSERT_TRUE(WaitUntil([&] { return w.findChild<RulesDialog*>("IgnoreRules") == nullptr; }));
  EXPECT_FALSE(std::filesystem::exists(work.Path() + "/Deep Record C.txt"));
}

// The dialog offers both digests that snapshot --digest offers; the choice is saved as the
// setting's line names it, and the window's snapshot digests with it, in a deep record that
// the command line reads.
TEST_F(WindowTest, CtrlIOffersTheXxh3DigestAsTheCommandLineDoes) {
  TDriftmark& w = Window();
  Activate(w);
  RulesDialog* dialog = OpenRules(w);
  ASSERT_NE(dialog, nullptr);
  auto* digest = dialog->findChild<QComboBox*>("DigestKind");
  ASSERT_NE(digest, nullptr);
  EXPECT_FALSE(digest->isEnabled()) << "a digest is part of the deep record";
  ASSERT_EQ(digest->count(), 2);
  EXPECT_TRUE(digest->itemText(0).startsWith("SHA-256")) << "the default, as on the command line";
  EXPECT_TRUE(digest->itemText(1).startsWith("XXH3-128"));
  dialog->findChild<QCheckBox*>("DeepRecord")->click();
  dialog->findChild<QCheckBox*>("ContentsDigest")->click();
  EXPECT_TRUE(digest->isEnabled());
  digest->setCurrentIndex(1);
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  ASSERT_TRUE(WaitUntil([&] { return w.findChild<RulesDialog*>("IgnoreRules") == nullptr; }));
  EXPECT_EQ(ReadBytes(work.Path() + "/Deep Record C.txt"), "deep xxh3-128\r\n");
  EXPECT_EQ(SavedDeepRequest(platform, "C:\\"), (DeepRequest{true, DigestKind::kXxh3}));

  driveC.WriteFile("a.txt", "alpha");
  w.TakeSnapClick();
  std::string deepRecord = ReadBytes(*platform.HostPath(DeepRecordPathOf(w.CurrentSnapshotPath)));
  EXPECT_NE(deepRecord.find("\txxh3-128:"), std::string::npos) << deepRecord;
  CliRun changes = RunCli(platform, {"changes", "C:", "--snapshot", *platform.HostPath(w.CurrentSnapshotPath)});
  EXPECT_EQ(changes.status, 0) << changes.err;

  Activate(w);
  dialog = OpenRules(w);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QComboBox*>("DigestKind")->currentIndex(), 1) << "the saved choice is shown";
}

// A setting that reads as none is named, and no snapshot is taken without what it asked for.
TEST_F(WindowTest, ADamagedDeepRecordSettingIsNamed) {
  std::ofstream(work.Path() + "/Deep Record C.txt") << "deeper\n";
  TDriftmark& w = Window();
  w.TakeSnapClick();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors.front().toStdString(),
            work.Path() + "/Deep Record C.txt: line 1: \"deeper\" is none of \"deep\", \"deep sha256\" and "
                          "\"deep xxh3-128\"");
  std::string snapshots = work.Path() + "/Snapshots";
  EXPECT_TRUE(!std::filesystem::exists(snapshots) || std::filesystem::is_empty(snapshots));
}

// A file of rules that cannot be read is said, and never saved over with an empty list.
TEST_F(WindowTest, ADamagedRulesFileIsNamedAndLeftAsItIs) {
  std::ofstream(work.Path() + "/Ignore Rules C.txt") << "fine\n[broken\n";
  TDriftmark& w = Window();
  Activate(w);
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  ASSERT_TRUE(WaitUntil([&] { return !dialogs->errors.empty(); }));
  EXPECT_EQ(dialogs->errors.front().toStdString(),
            work.Path() + "/Ignore Rules C.txt: line 2: \"[broken\" is no pattern: its \"[\" is never closed");
  EXPECT_EQ(w.findChild<RulesDialog*>("IgnoreRules"), nullptr);
}

// A data folder as the platform names one, without a trailing backslash: on C:, which the
// window's scans then walk.
class DataFolderOnC : public WindowTest {
 protected:
  DataFolderOnC() {
    driveC.MakeFolder("data");
    platform.workingFolder = "C:\\data";
  }

  // The program's own files that the last report lists.
  std::vector<std::string> OwnFilesReported(TDriftmark& w) {
    std::vector<std::string> own;
    for (const std::string& line : ReadLines(*platform.HostPath(w.ReportFileName)))
      if (line.starts_with("C:\\data")) own.push_back(line);
    return own;
  }
};

// The dialog saves in the data folder beside the letter table, where the README says; the
// file is the program's own, never a change of the drive.
TEST_F(DataFolderOnC, TheDialogSavesInTheDataFolderAndTheFileIsNoChangeOfTheDrive) {
  driveC.WriteFile("a.txt", "a");
  TDriftmark& w = Window();
  Activate(w);
  w.TakeSnapClick();
  RulesDialog* dialog = OpenRules(w);
  ASSERT_NE(dialog, nullptr);
  Type(*dialog, "*.tmp");
  dialog->findChild<QCheckBox*>("DeepRecord")->click();
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  ASSERT_TRUE(WaitUntil([&] { return w.findChild<RulesDialog*>("IgnoreRules") == nullptr; }));
  EXPECT_EQ(ReadBytes(driveC.Path() + "/data/Deep Record C.txt"), "deep\r\n");
  EXPECT_NE(ReadBytes(driveC.Path() + "/data/Ignore Rules C.txt").find("\r\n*.tmp\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(driveC.Path() + "/dataIgnore Rules C.txt"));

  w.FindChangesClick();
  EXPECT_TRUE(dialogs->errors.empty()) << dialogs->errors.front().toStdString();
  EXPECT_EQ(OwnFilesReported(w), std::vector<std::string>());
}

// A file that an earlier version saved beside the data folder, its name run into the
// folder's, goes into it at start, with a word; its rules go on applying.
TEST_F(DataFolderOnC, AFileSavedBesideTheDataFolderIsMovedIntoItOnce) {
  driveC.WriteFile("a.txt", "a");
  driveC.WriteFile("a.tmp", "t");
  std::string misplaced = driveC.WriteFile("dataIgnore Rules C.txt", "# mine\n*.tmp\n");
  TDriftmark& w = Window();
  EXPECT_EQ(w.StatusText().toStdString(), "Moved " + misplaced + ", where an earlier version saved it, to " +
                                              driveC.Path() + "/data/Ignore Rules C.txt.");
  EXPECT_FALSE(std::filesystem::exists(misplaced));
  EXPECT_EQ(ReadBytes(driveC.Path() + "/data/Ignore Rules C.txt"), "# mine\n*.tmp\n");
  IgnoreRules expected;
  expected.Add("*.tmp");
  EXPECT_EQ(SavedDriveRules(platform, "C:\\"), expected);
  w.TakeSnapClick();
  std::vector<std::string> snapshot = ReadLines(*platform.HostPath(w.CurrentSnapshotPath));
  EXPECT_EQ(std::find(snapshot.begin(), snapshot.end(), "File: C:\\a.tmp"), snapshot.end());
  EXPECT_NE(std::find(snapshot.begin(), snapshot.end(), "File: C:\\a.txt"), snapshot.end());
}

}  // namespace
}  // namespace driftmark::testing
