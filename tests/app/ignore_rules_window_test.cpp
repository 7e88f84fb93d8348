// The dialog of a drive's ignore rules, opened by Ctrl+I: patterns added by the keyboard,
// refused with the reason, removed, and saved where the walks read them.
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
#include "snapshot/drive_rules.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

RulesDialog* OpenRules(TDriftmark& w) {
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  RulesDialog* dialog = nullptr;
  (void)WaitUntil([&] {
    dialog = w.findChild<RulesDialog*>("IgnoreRules");
    return dialog != nullptr && dialog->isVisible();
  });
  return dialog;
}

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
  EXPECT_EQ(dialog->windowTitle(), "Ignore Rules of C:\\");

  Type(*dialog, "*.tmp");
  Type(*dialog, "[oops");
  EXPECT_TRUE(dialog->isVisible()) << "Enter in the line must not close the dialog";
  EXPECT_EQ(dialog->findChild<QLabel*>("Problem")->text().toStdString(),
            "\"[oops\" is no pattern: its \"[\" is never closed");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("Pattern")->text(), "[oops") << "what was typed stays to be mended";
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

}  // namespace
}  // namespace driftmark::testing
