// The reports panel: a live list of the Reports folder that opens, renames and deletes.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QPushButton>
#include <QtTest/QTest>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/properties_dialog.h"
#include "app/reports_panel.h"
#include "viewer/change_viewer.h"
#include "panel_probe.h"
#include "support/case_names.h"
#include "support/temp_folder.h"
#include "support/time_zone.h"
#include "viewer/shown_time.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

// The newest first, folders among the files (WriteReports gives each its time).
const QStringList kReportNames{"b.txt", "A.txt", ".hidden.txt", "old"};

// 19 June 2003 in UTC at the given hour.
long long At(int hour) { return 1055980800LL + hour * 3600LL; }

// A window whose reports panel is shown over a Reports folder of three reports and a folder.
class ReportsPanelTest : public WindowTest {
 protected:
  ReportsPanel& ShownPanel(const QStringList& expectedNames = kReportNames) {
    TDriftmark& window = Window();
    Controls ui(window);
    window.show();
    window.ViewReportsClick();
    ReportsPanel& panel = *ui.ShellListView1;
    EXPECT_TRUE(ListsInTime(panel, expectedNames));
    return panel;
  }

  // Edits an item's label as a user would: F2, the new text, Enter.
  void RenameByEditing(ReportsPanel& panel, const QString& name, const QString& newName) {
    QModelIndex item = ShownItem(panel, name);
    ASSERT_TRUE(item.isValid()) << name.toStdString();
    panel.setCurrentIndex(item);
    QTest::keyClick(&panel, Qt::Key_F2);
    auto* editor = panel.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), name);
    editor->setText(newName);
    QTest::keyClick(editor, Qt::Key_Return);
    // The edit is committed once the editor has seen the key.
    ASSERT_TRUE(WaitUntil([&] { return panel.viewport()->findChild<QLineEdit*>() == nullptr; }));
  }

  // A widget's double click as the window system delivers it: press, release, double click, release.
  void DoubleClick(ReportsPanel& panel, const QString& name) {
    QModelIndex item = ShownItem(panel, name);
    ASSERT_TRUE(item.isValid()) << name.toStdString();
    QPoint centre = panel.visualRect(item).center();
    QTest::mouseClick(panel.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(panel.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(panel.viewport(), Qt::LeftButton, {}, centre);
  }

  std::string Reports(const std::string& relative = "") const { return work.Path() + "/Reports/" + relative; }

  void WriteReports() {
    SetFileTimes(work.WriteFile("Reports/b.txt", ReportText("report b")), At(14));
    SetFileTimes(work.WriteFile("Reports/A.txt", ReportText("report A")), At(13));
    SetFileTimes(work.WriteFile("Reports/.hidden.txt", ReportText("hidden")), At(12));
    work.WriteFile("Reports/old/C 5-1-2003 9-07-03.txt", ReportText("old report"));
    SetFileTimes(Reports("old"), At(11));
  }

  // What the Reports folder holds, each file with its content.
  std::map<std::string, std::string> ReportsContent() const {
    std::map<std::string, std::string> content;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Reports())) {
      std::string relative = std::filesystem::relative(entry.path(), Reports()).string();
      content[relative] = entry.is_directory() ? "<folder>" : ReadBytes(entry.path().string());
    }
    return content;
  }
};

// An editor's swap file, a note of the user's and anything else that is no report is not
// listed, at start or when it comes; a report is, whatever its name, and so is a folder.
TEST_F(ReportsPanelTest, ListsReportsAndFoldersOnlyNewestFirst) {
  WriteReports();
  work.WriteFile("Reports/.b.txt.swp", std::string("b0VIM 9.0\0\0\0\0\x10\0\0", 16));
  work.WriteFile("Reports/notes.txt", "to do\r\n");
  work.WriteFile("Reports/empty.txt");
  ReportsPanel& panel = ShownPanel();
  work.WriteFile("Reports/.A.txt.swp", std::string("b0VIM 9.0\0\0\0\0\x10\0\0", 16));
  work.WriteFile("Reports/later notes.txt", "----\r\nnot quite\r\n");
  SetFileTimes(work.WriteFile("Reports/kept.log", ReportText("renamed")), At(15));
  EXPECT_TRUE(ListsInTime(panel, QStringList{"kept.log"} + kReportNames));
  EXPECT_EQ(panel.ShownFolder().toStdString(), work.Path() + "/Reports");
  EXPECT_FALSE(panel.editTriggers() & QAbstractItemView::DoubleClicked);  // a double-click opens
  EXPECT_TRUE(panel.editTriggers() & QAbstractItemView::EditKeyPressed);
  EXPECT_EQ(panel.palette().color(QPalette::Inactive, QPalette::Highlight),
            panel.palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_FALSE(ShownItem(panel, "A.txt").data(Qt::DecorationRole).value<QIcon>().isNull());
}

// A report being written where the file system has no unnamed files, or one a killed program
// left, has a hidden name of its own and is no report: listed neither at start nor when it comes.
TEST_F(ReportsPanelTest, AReportStillBeingWrittenIsNotListed) {
  WriteReports();
  work.WriteFile("Reports/.driftmark-unfinished-7-1", "cut sh");
  ReportsPanel& panel = ShownPanel();
  work.WriteFile("Reports/.driftmark-unfinished-7-2", "being writ");
  work.WriteFile("Reports/c.txt", ReportText("report c"));
  EXPECT_TRUE(ListsInTime(panel, QStringList{"c.txt"} + kReportNames));
}

// Reports of one drive differ only at the end of their names: the date and size of each are in
// sight whole without scrolling sideways, the name takes the width left, and its tooltip tells
// it whole.
TEST_F(ReportsPanelTest, ShowsNamesWithTheirDatesAndSizesInSight) {
  const QStringList names{"Changes Of F on 1562003, 170003.txt", "Changes Of F on 1562003, 143005.txt"};
  SetFileTimes(work.WriteFile("Reports/" + names[1].toStdString(), ReportText("earlier")), At(14));
  SetFileTimes(work.WriteFile("Reports/" + names[0].toStdString(), ReportText("later report")), At(17));
  ReportsPanel& panel = ShownPanel(names);
  QHeaderView& columns = *panel.header();
  QStringList titles;
  for (int place = 0; place < columns.count(); ++place) {
    int column = columns.logicalIndex(place);
    if (!panel.isColumnHidden(column)) titles << panel.model()->headerData(column, Qt::Horizontal).toString();
  }
  EXPECT_EQ(titles, (QStringList{"Name", "Date Modified", "Size"}));
  EXPECT_EQ(panel.horizontalScrollBar()->maximum(), 0);
  for (auto [name, size, written] : {std::tuple{names[0], ReportText("later report").size(), At(17)},
                                     std::tuple{names[1], ReportText("earlier").size(), At(14)}}) {
    QModelIndex item = ShownItem(panel, name);
    EXPECT_EQ(item.data(Qt::ToolTipRole).toString(), name);
    EXPECT_EQ(item.siblingAtColumn(1).data().toString(), QLocale::system().formattedDataSize(static_cast<qint64>(size)));
    EXPECT_EQ(item.siblingAtColumn(3).data().toString(), ShownTime(QDateTime::fromSecsSinceEpoch(written)));
    for (int column : {1, 3}) {
      QRect cell = panel.visualRect(item.siblingAtColumn(column));
      EXPECT_GE(cell.left(), 0) << column;
      EXPECT_LE(cell.right(), panel.viewport()->width()) << column;
      EXPECT_GE(cell.width(), panel.fontMetrics().horizontalAdvance(item.siblingAtColumn(column).data().toString()))
          << column;
    }
  }
}

TEST_F(ReportsPanelTest, EnterOrDoubleClickOpensAFileAndEntersAFolderBackspaceGoesUp) {
  WriteReports();
  ReportsPanel& panel = ShownPanel();
  panel.setCurrentIndex(ShownItem(panel, "A.txt"));
  QTest::keyClick(&panel, Qt::Key_Return);
  using Opened = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(platform.opened, (Opened{{"W:\\Reports\\A.txt", "W:\\Reports\\"}}));

  DoubleClick(panel, "old");
  ASSERT_TRUE(ListsInTime(panel, {"C 5-1-2003 9-07-03.txt"}));
  EXPECT_EQ(panel.ShownFolder().toStdString(), Reports("old"));
  DoubleClick(panel, "C 5-1-2003 9-07-03.txt");
  EXPECT_EQ(platform.opened, (Opened{{"W:\\Reports\\A.txt", "W:\\Reports\\"},
                                     {"W:\\Reports\\old\\C 5-1-2003 9-07-03.txt", "W:\\Reports\\old\\"}}));

  QTest::keyClick(&panel, Qt::Key_Backspace);
  EXPECT_TRUE(ListsInTime(panel, kReportNames));
  EXPECT_EQ(panel.ShownFolder().toStdString(), work.Path() + "/Reports");
  EXPECT_TRUE(dialogs->errors.empty());
}

TEST_F(ReportsPanelTest, F5ReadsTheFolderAfresh) {
  WriteReports();
  ReportsPanel& panel = ShownPanel();
  const QFileSystemModel* before = panel.Model();
  QTest::keyClick(&panel, Qt::Key_F5);
  EXPECT_NE(panel.Model(), before);
  EXPECT_TRUE(ListsInTime(panel, kReportNames));
}

struct RenameRefusal {
  const char* label;
  QString newName;
  QString message;
};

class PanelRenameRefusal : public ReportsPanelTest, public ::testing::WithParamInterface<RenameRefusal> {};

TEST_P(PanelRenameRefusal, IsRefusedWithAClearMessageAndNothingIsLost) {
  WriteReports();
  ReportsPanel& panel = ShownPanel();
  std::map<std::string, std::string> before = ReportsContent();
  RenameByEditing(panel, "A.txt", GetParam().newName);
  ASSERT_TRUE(WaitUntil([&] { return !dialogs->errors.empty(); }));
  EXPECT_EQ(dialogs->errors, std::vector<QString>{GetParam().message});
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_EQ(ReportsContent(), before);
  EXPECT_TRUE(ListsInTime(panel, kReportNames));
}

INSTANTIATE_TEST_SUITE_P(
    BadNames, PanelRenameRefusal,
    ::testing::Values(
        RenameRefusal{"ExistingFile", "b.txt",
                      "Cannot rename \"A.txt\" to \"b.txt\": a file or folder of that name already exists."},
        RenameRefusal{"ExistingHiddenFile", ".hidden.txt",
                      "Cannot rename \"A.txt\" to \".hidden.txt\": a file or folder of that name already exists."},
        RenameRefusal{"ExistingFolder", "old",
                      "Cannot rename \"A.txt\" to \"old\": a file or folder of that name already exists."},
        RenameRefusal{"Empty", "", "Cannot rename \"A.txt\": the new name is empty."},
        RenameRefusal{"Slash", "old/A.txt", "Cannot rename \"A.txt\" to \"old/A.txt\": a name cannot contain \"/\"."}),
    [](const ::testing::TestParamInfo<RenameRefusal>& info) { return std::string(info.param.label); });

TEST_F(ReportsPanelTest, AnEditedLabelRenamesTheFileKeepingItsContent) {
  WriteReports();
  ReportsPanel& panel = ShownPanel();
  RenameByEditing(panel, "A.txt", "renamed.txt");
  EXPECT_TRUE(ListsInTime(panel, {"b.txt", "renamed.txt", ".hidden.txt", "old"}));
  EXPECT_EQ(ReadBytes(Reports("renamed.txt")), ReportText("report A"));
  EXPECT_FALSE(std::filesystem::exists(Reports("A.txt")));

  // A backslash is an ordinary character of a name here, not a separator.
  RenameByEditing(panel, "b.txt", "b\\c.txt");
  EXPECT_TRUE(ListsInTime(panel, {"b\\c.txt", "renamed.txt", ".hidden.txt", "old"}));
  EXPECT_EQ(ReadBytes(Reports("b\\c.txt")), ReportText("report b"));
  EXPECT_TRUE(dialogs->errors.empty());
  // The Enter that ends the edit renames and does nothing else.
  EXPECT_TRUE(platform.opened.empty());
}

// Ctrl+Enter shows a report in the change viewer; a file that is no report is named instead.
TEST_F(ReportsPanelTest, CtrlEnterShowsAReportsChanges) {
  WriteReports();
  SetFileTimes(work.WriteFile("Reports/b.txt", "---\r\nReport of Changes on C:\\ as at 1/1/2004 compared against \"s\"\r\n---\r\n"),
               At(14));
  ReportsPanel& panel = ShownPanel();
  panel.setCurrentIndex(ShownItem(panel, "b.txt"));
  QTest::keyClick(&panel, Qt::Key_Return, Qt::ControlModifier);
  ChangeViewer* viewer = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* shown = qobject_cast<ChangeViewer*>(widget); shown && shown->isVisible()) viewer = shown;
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Changes - b.txt"));
  delete viewer;

  panel.setCurrentIndex(ShownItem(panel, "A.txt"));
  QTest::keyClick(&panel, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors.front().toStdString(),
            work.Path() + "/Reports/A.txt: line 4 is neither an entry nor the start of a part: the report is damaged");
}

TEST_F(ReportsPanelTest, ContextMenuDeleteAsksThenMovesTheReportToTheTrash) {
  TemporaryHome home;
  WriteReports();
  ReportsPanel& panel = ShownPanel();
  std::unique_ptr<QMenu> menu = panel.ContextMenuFor(ShownItem(panel, "A.txt"));
  QStringList captions;
  QAction* remove = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    captions << action->text();
    if (action->text() == "&Delete") remove = action;
  }
  EXPECT_EQ(captions, (QStringList{"&Open", "Show &Changes\tCtrl+Enter", "Rena&me", "&Delete", "P&roperties"}));
  ASSERT_NE(remove, nullptr);

  dialogs->confirmAnswer = false;
  remove->trigger();
  EXPECT_EQ(ReadBytes(Reports("A.txt")), ReportText("report A"));

  dialogs->confirmAnswer = true;
  remove->trigger();
  EXPECT_FALSE(std::filesystem::exists(Reports("A.txt")));
  EXPECT_EQ(ReadBytes(home.DataFolder() + "/Trash/files/A.txt"), ReportText("report A"));
  EXPECT_TRUE(std::filesystem::exists(home.DataFolder() + "/Trash/info/A.txt.trashinfo"));
  EXPECT_TRUE(ListsInTime(panel, {"b.txt", ".hidden.txt", "old"}));
  EXPECT_TRUE(dialogs->errors.empty());
}

TEST_F(ReportsPanelTest, WithNoTrashTheDeleteKeyDeletesForGoodOnceAgreed) {
  TemporaryHome home(/*withTrash=*/false);
  WriteReports();
  ReportsPanel& panel = ShownPanel();
  panel.setCurrentIndex(ShownItem(panel, "b.txt"));
  QTest::keyClick(&panel, Qt::Key_Delete);
  EXPECT_FALSE(std::filesystem::exists(Reports("b.txt")));
  EXPECT_FALSE(std::filesystem::exists(home.DataFolder()));
  // Nothing went to a makeshift trash in the working directory either.
  EXPECT_FALSE(std::filesystem::exists("files"));
  EXPECT_FALSE(std::filesystem::exists("info"));
  EXPECT_EQ(ReadBytes(Reports("A.txt")), ReportText("report A"));
  EXPECT_TRUE(ListsInTime(panel, {"A.txt", ".hidden.txt", "old"}));
  EXPECT_TRUE(dialogs->errors.empty());
}

QString Field(const QDialog& dialog, const char* name) {
  const auto* value = dialog.findChild<QLabel*>(QLatin1String(name));
  return value ? value->text() : QStringLiteral("<no field>");
}

TEST_F(ReportsPanelTest, AltEnterShowsTheNameSizeAndDatesOfTheCurrentItem) {
  WriteReports();
  std::string path = Reports("A.txt");
  ReportsPanel& panel = ShownPanel();
  // Set once listed: the panel reads a file's first lines to tell a report.
  const long long modified = 1041757623;  // 5 January 2003 09:07:03 UTC
  struct timespec times[2] = {{modified, 0}, {modified, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  panel.setCurrentIndex(ShownItem(panel, "A.txt"));
  QTest::keyClick(&panel, Qt::Key_Return, Qt::AltModifier);

  auto* dialog = panel.findChild<PropertiesDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("A.txt Properties"));
  EXPECT_EQ(Field(*dialog, "name"), QStringLiteral("A.txt"));
  EXPECT_EQ(Field(*dialog, "type"), QStringLiteral("File"));
  EXPECT_EQ(Field(*dialog, "location").toStdString(), work.Path() + "/Reports");
  EXPECT_EQ(Field(*dialog, "size").toStdString(), std::to_string(ReportText("report A").size()) + " bytes");
  EXPECT_EQ(Field(*dialog, "modified"), ShownTime(QDateTime::fromSecsSinceEpoch(modified)));
  EXPECT_EQ(Field(*dialog, "accessed"), ShownTime(QDateTime::fromSecsSinceEpoch(modified)));
  EXPECT_TRUE(platform.opened.empty());  // Alt+Enter does not open
  dialog->close();
}

// The panel's dates and the properties' times are in the style of the change viewer: the
// locale's short date with the year in full, and the local time of day in 24 hours to the
// millisecond, whatever the locale.
TEST_F(ReportsPanelTest, DatesAndTimesAreInTheProgramsOneStyle) {
  ZoneGuard twoHoursEast{"XYZ-2"};
  SetFileTimes(work.WriteFile("Reports/A.txt", ReportText("report A")), At(14), 5'000'000);
  ReportsPanel& panel = ShownPanel({"A.txt"});
  const struct {
    const char* locale;
    const char* shown;
  } cases[] = {{"en_US", "6/19/2003 16:00:00.005"},
               {"en_GB", "19/06/2003 16:00:00.005"},
               {"de_DE", "19.06.2003 16:00:00.005"},
               {"ja_JP", "2003/06/19 16:00:00.005"}};
  QLocale before;
  for (const auto& one : cases) {
    QLocale::setDefault(QLocale(QString::fromLatin1(one.locale)));
    QModelIndex item = ShownItem(panel, "A.txt");
    EXPECT_EQ(item.siblingAtColumn(3).data().toString().toStdString(), one.shown) << one.locale;
    panel.setCurrentIndex(item);
    QTest::keyClick(&panel, Qt::Key_Return, Qt::AltModifier);
    auto* dialog = panel.findChild<PropertiesDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Field(*dialog, "modified").toStdString(), one.shown) << one.locale;
    delete dialog;
  }
  QLocale::setDefault(before);
}

TEST_F(ReportsPanelTest, ARemovedReportsFolderShowsEmptyAndRecoversWhenMadeAgain) {
  WriteReports();
  ReportsPanel& panel = ShownPanel();
  std::filesystem::remove_all(Reports());
  ASSERT_TRUE(ListsInTime(panel, {}));
  EXPECT_EQ(panel.Model(), nullptr);

  work.WriteFile("Reports/D 19-6-2003 14-30-05.txt", ReportText("new report"));
  ASSERT_TRUE(ListsInTime(panel, {"D 19-6-2003 14-30-05.txt"}));
  work.WriteFile("Reports/E 19-6-2003 14-31-00.txt", ReportText("next report"));
  EXPECT_TRUE(ListsInTime(panel, {"E 19-6-2003 14-31-00.txt", "D 19-6-2003 14-30-05.txt"}));

  // Removed and made again at once: the panel still follows the new folder.
  std::filesystem::remove_all(Reports());
  work.WriteFile("Reports/F 19-6-2003 15-00-00.txt", ReportText("report"));
  ASSERT_TRUE(ListsInTime(panel, {"F 19-6-2003 15-00-00.txt"}));
  work.WriteFile("Reports/G 19-6-2003 15-01-00.txt", ReportText("report"));
  EXPECT_TRUE(ListsInTime(panel, {"G 19-6-2003 15-01-00.txt", "F 19-6-2003 15-00-00.txt"}));
}

}  // namespace
}  // namespace driftmark::testing
