// The window's keys: every button and check box has a key of its own; F1 shows the help, and
// Escape, Enter or F1 return from it; while it is shown, the buttons beneath it take none of
// their keys.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <set>

#include "panel_probe.h"
#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

TEST_F(WindowTest, EveryButtonAndCheckBoxHasAKeyOfItsOwn) {
  TDriftmark& w = Window();
  std::set<QString> keys;
  for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
    QString key = QKeySequence::mnemonic(button->text()).toString();
    EXPECT_FALSE(key.isEmpty()) << button->objectName().toStdString();
    EXPECT_TRUE(keys.insert(key).second) << button->objectName().toStdString() << " shares " << key.toStdString();
  }
  EXPECT_EQ(keys.size(), 12u);
}

TEST_F(WindowTest, TheCheckBoxesTickAndUntickByTheirKeys) {
  TDriftmark& w = Window();
  Controls ui(w);
  Activate(w);
  for (auto [box, key] : {std::pair{ui.NewCheck, Qt::Key_N}, {ui.ModCheck, Qt::Key_M}, {ui.DelCheck, Qt::Key_E}}) {
    ASSERT_TRUE(box->isChecked());
    QTest::keyClick(&w, key, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([box = box] { return !box->isChecked(); })) << box->objectName().toStdString();
  }
}

struct HelpKey {
  const char* label;
  Qt::Key key;
};

class HelpClosingKey : public WindowTest, public ::testing::WithParamInterface<HelpKey> {};

TEST_P(HelpClosingKey, ReturnsFromTheHelpThatF1Showed) {
  TDriftmark& w = Window();
  Controls ui(w);
  Activate(w);
  QTest::keyClick(&w, Qt::Key_F1);
  ASSERT_FALSE(ui.Memo1->isHidden());
  EXPECT_EQ(w.windowTitle(), "Driftmark (Click to return to menu)");
  ASSERT_TRUE(ui.Memo1->hasFocus());

  QTest::keyClick(ui.Memo1, GetParam().key);
  EXPECT_TRUE(ui.Memo1->isHidden());
  EXPECT_EQ(w.windowTitle(), "Driftmark");
  EXPECT_TRUE(ui.Help->hasFocus());
  ExpectIdle(w);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpClosingKey,
                         ::testing::Values(HelpKey{"Escape", Qt::Key_Escape}, HelpKey{"Return", Qt::Key_Return},
                                           HelpKey{"keypad Enter", Qt::Key_Enter}, HelpKey{"F1", Qt::Key_F1}),
                         LabelName());

TEST_F(WindowTest, ButtonsBeneathTheHelpTakeNoneOfTheirKeys) {
  std::string snapshot = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", 1055980800);
  driveC.WriteFile("a.txt", "a");
  platform.diskSpace["C:\\"] = DiskSpace{1000, 51000};
  TDriftmark& w = Window();
  Controls ui(w);
  Activate(w);
  QTest::mouseClick(ui.Help, Qt::LeftButton);
  ASSERT_FALSE(ui.Memo1->isHidden());

  for (Qt::Key key : {Qt::Key_T, Qt::Key_V, Qt::Key_F, Qt::Key_S, Qt::Key_L, Qt::Key_D, Qt::Key_R, Qt::Key_H,
                      Qt::Key_O, Qt::Key_N, Qt::Key_M, Qt::Key_E})
    QTest::keyClick(ui.Memo1, key, Qt::AltModifier);
  QTest::qWait(200);  // a check box's key would tick it once its click is released
  EXPECT_EQ(ListingOrder(work.Path() + "/Snapshots"), std::vector<std::string>{"Snap Of C on 1962003, 090000.txt"});
  EXPECT_TRUE(ListingOrder(work.Path() + "/Reports").empty());
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_TRUE(dialogs->openStartFolders.empty());
  EXPECT_TRUE(dialogs->saveStarts.empty());
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_EQ(w.height(), 285);
  EXPECT_TRUE(ui.NewCheck->isChecked() && ui.ModCheck->isChecked() && ui.DelCheck->isChecked());
  EXPECT_FALSE(ui.Memo1->isHidden());
  // Nor does Tab lead to them.
  QTest::keyClick(ui.Memo1, Qt::Key_Tab);
  EXPECT_TRUE(ui.Memo1->hasFocus());

  // Back from the help, the keys work again.
  QTest::keyClick(ui.Memo1, Qt::Key_Escape);
  QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(WaitUntil([&] { return w.height() > 285; }));
}

}  // namespace
}  // namespace driftmark::testing
