// The help text over the window, and the reports panel that grows the window.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QtTest/QTest>
#include <filesystem>
#include <string>

#include "app/help_text.h"
#include "app/reports_panel.h"
#include "platform/version.h"
#include "panel_probe.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// One help item: its number (from 1) and its exact text.
struct HelpItem {
  int number;
  std::string text;
};

// GoogleTest prints a parameter through this function, so a failing case is told by its number
// instead of by its whole text.
void PrintTo(const HelpItem& item, std::ostream* out) { *out << "item " << item.number; }

// The underlines of the help's headings, which are compared by their exact length: Rule(91) is 91
// dashes.
std::string Rule(std::size_t length) { return std::string(length, '-'); }

// The folders are made up and need not exist. None of the forty items checked by number contains
// them, so any pair would do there.
QStringList Help() { return HelpTextLines(QStringLiteral("/data/Snapshots/"), QStringLiteral("/data/Reports/")); }

// The forty items, with what a user asks first (how to return, the keys, where the files are)
// between the last item on the options and the four that close the help.
const int kAddedLines = 21;

class HelpTextItem : public ::testing::TestWithParam<HelpItem> {};

TEST_P(HelpTextItem, ReadsExactly) {
  QStringList lines = Help();
  // Checked before any indexing: 40 items and 21 added lines make 61, so the highest index used
  // below is 60.
  ASSERT_EQ(lines.size(), 40 + kAddedLines);
  int number = GetParam().number;
  // Items 1 to 36 stand before the added lines and the last four after them. Item 36 is at index
  // 35, item 37 at 36 + 21 = 57, and item 40 at 39 + 21 = 60, the last line. When lines are added
  // or taken away between them, kAddedLines must change with them.
  EXPECT_EQ(lines[number <= 36 ? number - 1 : number - 1 + kAddedLines].toStdString(), GetParam().text);
}

// Items 1 and 40 take the version from kProgramVersion, so a new version needs no change here. The
// numbers must stay unique, because each becomes the name of its test, such as Item37.
INSTANTIATE_TEST_SUITE_P(
    AllForty, HelpTextItem,
    ::testing::Values(
        HelpItem{1, std::string("Welcome to Abbreviated Help for Driftmark v") + kProgramVersion}, HelpItem{2, Rule(91)}, HelpItem{3, ""},
        HelpItem{4, "'Driftmark' works by taking a snapshot of the contents of a drive and storing it in a file."},
        HelpItem{5,
                 "This file can then be used as a previous state when being compared with the drive's current state, "
                 "and help the user discover which files are new, modified or have been deleted."},
        HelpItem{6, ""},
        HelpItem{7, "The currently selected drive is the drive displayed by the box at the top-left"},
        HelpItem{8, "The currently selected snapshot is the snapshot displayed by the box at the top-center"},
        HelpItem{9, ""}, HelpItem{10, "How do I use this program?"}, HelpItem{11, Rule(43)},
        HelpItem{12, "To Take A Snapshot"}, HelpItem{13, "1) Select the drive to analyze."},
        HelpItem{14, "2) Click on 'Take Snapshot'."}, HelpItem{15, ""}, HelpItem{16, "To Find Changes"},
        HelpItem{17, "1) Select the drive to analyze and a relevant snapshot."},
        HelpItem{18, "2) Click on 'Find Changes'."}, HelpItem{19, ""}, HelpItem{20, "What does each button do?"},
        HelpItem{21, Rule(44)},
        HelpItem{22,
                 "* Take Snapshot - Stores the structure of the current drive, and stores the snapshot in the "
                 "'Snapshots' directory."},
        HelpItem{23, "* View Snapshot - Displays the currently selected snapshot."},
        HelpItem{24,
                 "* Find Changes - Compares the current state of the drive with the currently selected snapshot, and "
                 "displays a report."},
        HelpItem{25,
                 "* Show/Hide Reports - Shows or Hides the 'Reports' directory, enabling the user to view/delete a "
                 "specific report, or to see its changes folder by folder (Ctrl+Enter, or Show Changes in its "
                 "context menu)."},
        HelpItem{26, "* Load Snapshot - Lets the user load a snapshot."},
        HelpItem{27, "* Delete Snapshot - Deletes the currently selected snapshot."},
        HelpItem{28, "* Rename Snapshot - Renames the currently selected snapshot."},
        HelpItem{29, "* Help - Displays this."}, HelpItem{30, ""}, HelpItem{31, "What does each checkbox do?"},
        HelpItem{32, Rule(50)},
        HelpItem{33, "* New Files - Select if you want the report to display new files since snapshot."},
        HelpItem{34, "* Modified Files - Select if you want the report to display modified files since snapshot."},
        HelpItem{35, "* Deleted Files - Select if you want the report to display deleted files since snapshot."},
        HelpItem{36, ""},
        HelpItem{37,
                 "Any bugs or suggestions (aside from a better help system) can be emailed to the maintainer of the "
                 "Driftmark project's package, whom \"apt show driftmark\" names."},
        HelpItem{38, Rule(51)},
        HelpItem{39, "Manual: \"man driftmark\" and \"man driftmark-cli\", from the Driftmark project"},
        HelpItem{40, std::string("Driftmark v") + kProgramVersion + " by the Driftmark project - Freeware - 2026"}),
    [](const ::testing::TestParamInfo<HelpItem>& info) { return "Item" + std::to_string(info.param.number); });

// The project's own items name the project and give no address that could belong to anyone.
TEST(HelpText, ContactItemsNameTheProjectAndNoAddress) {
  QStringList lines = Help();
  ASSERT_EQ(lines.size(), 40 + kAddedLines);
  // Item 38 is left out because it is only a rule of dashes. These three all come after the added
  // lines, so the offset applies without the test for 36.
  for (int number : {37, 39, 40}) {
    const QString& line = lines[number - 1 + kAddedLines];
    // The loop runs the same checks for three lines; the trace tells which of them failed.
    SCOPED_TRACE("item " + std::to_string(number));
    EXPECT_TRUE(line.contains(QStringLiteral("the Driftmark project")));
    for (const char* addressMark : {"@", "://", "www.", ".org", ".com", ".net"})
      EXPECT_FALSE(line.contains(QLatin1String(addressMark))) << addressMark;
  }
  EXPECT_TRUE(lines.back().contains(QStringLiteral("Freeware")));
}

// The window's help says how to return from it, every key of the form, where this program's
// files are, and where a deleted snapshot goes.
TEST_F(WindowTest, HelpTellsHowToReturnTheKeysTheFoldersAndTheTrash) {
  TDriftmark& window = Window();
  Controls ui(window);
  QString help = ui.Memo1->toPlainText();
  // One search across three lines, so the heading, its rule and the answer must follow each other
  // directly. The rule has 31 dashes, as many as the heading has characters.
  EXPECT_TRUE(help.contains("How do I return from this help?\n" + QString(31, '-') +
                            "\nClick anywhere on it, or press Escape, Enter or F1."));
  // The list's type is spelled out so that push buttons and check boxes can stand in it together
  // as their common base.
  for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{
           ui.TakeSnap, ui.ViewSnap, ui.FindChanges, ui.ViewReports, ui.LoadSnap, ui.DeleteSnap, ui.RenameSnap, ui.Help,
           ui.NewCheck, ui.ModCheck, ui.DelCheck, ui.StopSnap}) {
    QString caption = control->text();
    // The letter after the ampersand is the one pressed with Alt. "&Show Reports" gives S, and so
    // the help must contain "Alt+S". Upper case is needed because the marked letter can stand
    // inside a word, as in "Hide Report&s". Every caption listed must have an ampersand.
    QChar key = caption.at(caption.indexOf('&') + 1).toUpper();
    EXPECT_TRUE(help.contains(QStringLiteral("Alt+") + key)) << caption.toStdString();
  }
  // These keys stand in no caption, so they are listed by hand; a new one has to be added here to
  // be checked.
  for (const char* key : {"Ctrl+Q", "F2", "F5", "Alt+Enter", "Backspace", "F4", "Ctrl+I", "Ctrl+Enter"})
    EXPECT_TRUE(help.contains(key)) << key;
  // The help names the folders by their host paths, which a user can find outside the program, not
  // by the W: paths used within it.
  EXPECT_TRUE(help.contains(QString::fromStdString("* Snapshots - " + work.Path() + "/Snapshots/")));
  EXPECT_TRUE(help.contains(QString::fromStdString("* Reports - " + work.Path() + "/Reports/")));
  EXPECT_TRUE(help.contains("Delete Snapshot moves the snapshot to the desktop's trash"));
}

TEST_F(WindowTest, Memo1HoldsTheHelpOneItemALineWrappedAndScrolling) {
  TDriftmark& window = Window();
  Controls ui(window);
  // Splitting at line breaks keeps the empty items, so the count can be compared with the 61
  // lines. The wording is checked item by item in HelpTextItem; what counts here is that each item
  // is a text block of its own.
  QStringList expected = ui.Memo1->toPlainText().split('\n');
  ASSERT_EQ(expected.size(), 40 + kAddedLines);
  QTextDocument* help = ui.Memo1->document();
  ASSERT_EQ(help->blockCount(), expected.size());
  for (int item = 0; item < expected.size(); ++item)
    EXPECT_EQ(help->findBlockByNumber(item).text(), expected[item]) << "item " << item + 1;
  // Wrapping at the widget's width breaks a long item only on the screen. It stays one block,
  // which is why the block count above still holds.
  EXPECT_EQ(ui.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_NE(ui.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The window is never shown in this test, so isVisible would be false for every control.
  // isHidden tells whether the memo itself was hidden.
  EXPECT_TRUE(ui.Memo1->isHidden());
  EXPECT_EQ(ui.Memo1->geometry(), QRect(0, 0, 394, 285));
}

TEST_F(WindowTest, ShowReportsTwiceReturnsToTheHeightAtCreation) {
  TDriftmark& window = Window();
  Controls ui(window);
  window.show();
  ASSERT_EQ(window.InitialFormHeight, 285);
  ASSERT_EQ(window.height(), 285);

  QTest::mouseClick(ui.ViewReports, Qt::LeftButton);
  EXPECT_EQ(ui.ViewReports->text(), QStringLiteral("Hide Report&s"));
  EXPECT_FALSE(ui.ShellListView1->isHidden());
  // The window grows by the list's height of 105 and 12 more: 285 + 105 + 12 = 402.
  EXPECT_EQ(window.size(), QSize(394, 285 + 105 + 12));
  // The list ends at 262 + 105 = 367, which leaves ten pixels above the status bar at 402 - 25 =
  // 377.
  EXPECT_EQ(ui.ShellListView1->geometry(), QRect(8, 262, 377, 105));
  EXPECT_EQ(ui.StatusBar1->geometry(), QRect(0, 402 - 25, 394, 25));  // docked below the list
  // The help is resized with the window even while it is hidden, so it covers everything whenever
  // it is opened.
  EXPECT_EQ(ui.Memo1->geometry(), QRect(0, 0, 394, 402));

  QTest::mouseClick(ui.ViewReports, Qt::LeftButton);
  EXPECT_EQ(ui.ViewReports->text(), QStringLiteral("&Show Reports"));
  EXPECT_TRUE(ui.ShellListView1->isHidden());
  // Compared with the height noted at creation as well as with the number, so repeated toggling
  // cannot let the window creep larger or smaller.
  EXPECT_EQ(window.height(), window.InitialFormHeight);
  EXPECT_EQ(window.size(), QSize(394, 285));
  EXPECT_EQ(ui.StatusBar1->geometry(), QRect(0, 260, 394, 25));
  EXPECT_EQ(ui.Memo1->geometry(), QRect(0, 0, 394, 285));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Driftmark"));
}

// The toggles follow the controls' own state, which does not depend on the window being shown.
TEST_F(WindowTest, TogglesWorkBeforeTheWindowIsShown) {
  TDriftmark& window = Window();
  Controls ui(window);
  // The handlers are called directly, as there is no window on the screen to click. The heights
  // are those of the shown window: 402 with the panel and 285 without.
  window.ViewReportsClick();
  EXPECT_EQ(window.height(), 402);
  EXPECT_EQ(ui.ViewReports->text(), QStringLiteral("Hide Report&s"));
  window.ViewReportsClick();
  EXPECT_EQ(window.height(), 285);
  window.HelpClick();
  EXPECT_FALSE(ui.Memo1->isHidden());
  window.Memo1Click();
  EXPECT_TRUE(ui.Memo1->isHidden());
}

TEST_F(WindowTest, HelpCoversTheEnlargedWindowListIncludedUntilClicked) {
  TDriftmark& window = Window();
  Controls ui(window);
  window.show();
  // The panel is opened first, so the help has to cover the larger window and not the size it was
  // created with.
  QTest::mouseClick(ui.ViewReports, Qt::LeftButton);
  QTest::mouseClick(ui.Help, Qt::LeftButton);

  EXPECT_FALSE(ui.Memo1->isHidden());
  EXPECT_EQ(ui.Memo1->geometry(), window.rect());
  EXPECT_EQ(window.rect(), QRect(0, 0, 394, 402));
  // The casts give the three controls one type, without which the braced list could not be
  // deduced.
  for (QWidget* covered : {static_cast<QWidget*>(ui.ShellListView1), static_cast<QWidget*>(ui.TakeSnap),
                           static_cast<QWidget*>(ui.StatusBar1)}) {
    // childAt finds the topmost visible widget at a point of the window. Over the help that may be
    // the memo's inner viewport instead of the memo, so a descendant counts too. The controls'
    // geometry serves as window coordinates because they lie directly in the window.
    QWidget* onTop = window.childAt(covered->geometry().center());
    EXPECT_TRUE(onTop == ui.Memo1 || ui.Memo1->isAncestorOf(onTop)) << covered->metaObject()->className();
  }
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Driftmark (Click to return to menu)"));
  EXPECT_EQ(window.ApplicationTitle(), QStringLiteral("Driftmark"));  // the caption only

  // A scroll area gets its mouse events through its viewport, so the click is sent there. Its y of
  // 300 is below the original height of 285: the part added for the panel must close the help as
  // well.
  QTest::mouseClick(ui.Memo1->viewport(), Qt::LeftButton, {}, QPoint(200, 300));
  EXPECT_TRUE(ui.Memo1->isHidden());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Driftmark"));
  // The same probe as before, now the other way round: with the help gone, the list is on top
  // again.
  QWidget* onTop = window.childAt(ui.ShellListView1->geometry().center());
  EXPECT_TRUE(onTop == ui.ShellListView1 || ui.ShellListView1->isAncestorOf(onTop));

  // With the panel closed before the help is opened, the help must have shrunk back with the
  // window.
  QTest::mouseClick(ui.ViewReports, Qt::LeftButton);
  QTest::mouseClick(ui.Help, Qt::LeftButton);
  EXPECT_EQ(ui.Memo1->geometry(), QRect(0, 0, 394, 285));
}

TEST_F(WindowTest, AReportWrittenWhileThePanelIsShownAppearsWithoutAClick) {
  work.WriteFile("Reports/C 5-1-2003 9-07-03.txt", ReportText("report\r\n"));
  TDriftmark& window = Window();
  Controls ui(window);
  window.show();
  QTest::mouseClick(ui.ViewReports, Qt::LeftButton);
  const ReportsPanel& panel = *ui.ShellListView1;
  // The panel takes in its folder's files in its own time, so the list is waited for. The starting
  // list must be right before the next file is written, or the later checks would prove nothing.
  ASSERT_TRUE(ListsInTime(panel, {"C 5-1-2003 9-07-03.txt"}));

  // Written straight into the folder, without the window's doing, so only the panel's watch on the
  // folder can bring it in. By name C would come before D; the expected order is the reverse.
  work.WriteFile("Reports/D 19-6-2003 14-30-05.txt", ReportText("report\r\n"));
  EXPECT_TRUE(ListsInTime(panel, {"D 19-6-2003 14-30-05.txt", "C 5-1-2003 9-07-03.txt"}));  // the newest first

  // A removal from outside must reach the panel too.
  std::filesystem::remove(work.Path() + "/Reports/C 5-1-2003 9-07-03.txt");
  EXPECT_TRUE(ListsInTime(panel, {"D 19-6-2003 14-30-05.txt"}));
}

// The report that Find Changes has just written is the one selected in the panel, shown or not.
TEST_F(WindowTest, AReportJustWrittenIsSelected) {
  // An older report gives the panel something else to select, so the right selection is no matter
  // of there being only one file.
  work.WriteFile("Reports/C 5-1-2003 9-07-03.txt", ReportText("report\r\n"));
  driveC.WriteFile("a.txt", "a");
  TDriftmark& window = Window();
  Controls ui(window);
  window.show();
  window.TakeSnapClick();
  const ReportsPanel& panel = *ui.ShellListView1;
  // The first round runs with the panel still closed; the second opens it and writes a report
  // again.
  for (bool panelShown : {false, true}) {
    if (panelShown) QTest::mouseClick(ui.ViewReports, Qt::LeftButton);
    window.FindChangesClick();
    ASSERT_FALSE(window.ReportFileName.empty());
    // The window keeps the path with its drive letter while the panel gives host paths, so one is
    // translated before they are compared. The check above makes sure that there is a path to
    // translate.
    QString written = QString::fromStdString(*platform.HostPath(window.ReportFileName));
    EXPECT_TRUE(WaitUntil([&] { return panel.PathOf(panel.currentIndex()) == written; }))
        << "selected: " << panel.PathOf(panel.currentIndex()).toStdString() << ", written: " << written.toStdString();
  }
}

}  // namespace
}  // namespace driftmark::testing
