// The change viewer over a real report: the tree of folders with their totals, largest
// first; a folder's entries with old and new values; likely moves; the filters; the status
// line; and the actions by their keys.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeView>
#include <QtTest/QTest>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <fstream>
#include <thread>

#include "app/change_viewer_opener.h"
#include "report/report_values.h"
#include "scan/snapshot_walk.h"
#include "support/drive_scene.h"
#include "viewer/change_viewer.h"
#include "viewer/entry_model.h"
#include "viewer/folder_model.h"
#include "viewer/shown_time.h"
#include "viewer/value_texts.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// A palette of one base, one text and one selection colour, for every role a view draws with.
QPalette PaletteOf(QColor base, QColor text, QColor highlight) {
  QPalette palette;
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Window, QPalette::Button})
    palette.setColor(role, base);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) palette.setColor(role, text);
  palette.setColor(QPalette::Highlight, highlight);
  return palette;
}

// The contrast of two colours as the web's accessibility guidelines measure it: 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& colour) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
  };
  double lighter = std::max(luminance(a), luminance(b)), darker = std::min(luminance(a), luminance(b));
  return (lighter + 0.05) / (darker + 0.05);
}

// The contrast of a cell as drawn: of its commonest colour (its background) and the colour that
// stands out most from it (its text).
double DrawnContrast(QTreeView& view, const QModelIndex& index) {
  view.scrollTo(index);
  QImage cell = view.viewport()->grab(view.visualRect(index)).toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < cell.height(); ++y)
    for (int x = 0; x < cell.width(); ++x) ++counts[cell.pixel(x, y)];
  QColor background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  double most = 1;
  for (const auto& [pixel, count] : counts) most = std::max(most, Contrast(QColor(pixel), background));
  return most;
}

class ChangeViewerTest : public ::testing::Test {
 protected:
  // Drive C: with a large new folder, a modified and a deleted file, and a file moved.
  std::string ReportOfChanges() {
    scene.Put("docs/moved.txt", "moved along");
    scene.Put("docs/grows.txt", "a");
    scene.Put("gone.txt", "gone");
    std::string snapshot = scene.TakeSnapshotOfC();
    std::filesystem::remove(scene.drive.Path() + "/gone.txt");
    std::filesystem::create_directories(scene.drive.Path() + "/archive");
    std::filesystem::rename(scene.drive.Path() + "/docs/moved.txt", scene.drive.Path() + "/archive/moved.txt");
    scene.Put("docs/grows.txt", "abc");
    for (int i = 0; i < 5; ++i) scene.Put("photos/p" + std::to_string(i) + ".jpg", std::string(1000, 'x'));
    return scene.Find(snapshot).reportPath;
  }

  // Drive C: with letters new two folders down, a file modified beside them, and photos.
  std::string ReportOfNestedChanges() {
    scene.Put("docs/grows.txt", "a");
    std::string snapshot = scene.TakeSnapshotOfC();
    scene.Put("docs/grows.txt", "abc");
    scene.Put("docs/letters/2024/jan.txt", "january");
    scene.Put("docs/letters/2024/feb.txt", "february");
    for (int i = 0; i < 3; ++i) scene.Put("photos/p" + std::to_string(i) + ".jpg", "photo");
    return scene.Find(snapshot).reportPath;
  }

  // A report whose closing part names C:\mnt\data\ as not checked.
  std::string ReportNotingAFolder() {
    std::ofstream(scene.work.Path() + "/noted.txt", std::ios::binary)
        << "---\r\nReport of Changes on C:\\ as at 1/1/2004 compared against \"s\"\r\n---\r\n"
           "\r\n---------\r\nNew Files\r\n---------\r\n\r\nNo Changes\r\n\r\n"
           "\r\n-------------------\r\nFolders Not Checked\r\n-------------------\r\n\r\nWhat it means.\r\n\r\n"
           "C:\\mnt\\data\\\r\n                    another file system is mounted there\r\n\r\n";
    return "D:\\noted.txt";
  }

  ChangeViewer& Open(const std::string& report) {
    viewer = OpenChangeViewer(scene.platform, dialogs, report, nullptr);
    EXPECT_NE(viewer, nullptr);
    return *viewer;
  }

  QTreeView& Folders() { return *viewer->findChild<QTreeView*>(QStringLiteral("folders")); }
  QTreeView& Entries() { return *viewer->findChild<QTreeView*>(QStringLiteral("entries")); }
  QString Status() { return viewer->findChild<QLabel*>(QStringLiteral("status"))->text(); }

  // The names of the rows under a row of the tree, in their order.
  QStringList RowsUnder(const QModelIndex& parent) {
    QStringList names;
    for (int row = 0; row < Folders().model()->rowCount(parent); ++row)
      names << Folders().model()->index(row, 0, parent).data().toString();
    return names;
  }
  QModelIndex Row(const QString& name, const QModelIndex& parent) {
    QAbstractItemModel& model = *Folders().model();
    for (int row = 0; row < model.rowCount(parent); ++row)
      if (model.index(row, 0, parent).data().toString() == name) return model.index(row, 0, parent);
    ADD_FAILURE() << name.toStdString();
    return {};
  }
  QString EntryCell(int row, int column) { return Entries().model()->index(row, column).data().toString(); }
  std::vector<std::string> EntryNames() {
    std::vector<std::string> names;
    for (int row = 0; row < Entries().model()->rowCount(); ++row) names.push_back(EntryCell(row, EntryModel::kName).toStdString());
    return names;
  }
  // The chosen folder as the tree shows it, from its drive down: "C: > docs".
  std::string ChosenFolder() {
    QStringList names;
    for (QModelIndex at = Folders().currentIndex(); at.isValid(); at = at.parent()) names.prepend(at.data().toString());
    return names.join(QStringLiteral(" > ")).toStdString();
  }
  void Type(const QString& text) { QTest::keyClicks(viewer->findChild<QLineEdit*>(QStringLiteral("pattern")), text); }

  void TearDown() override { delete viewer; }

  DriveScene scene;
  ScriptedDialogs dialogs;
  ChangeViewer* viewer = nullptr;
};

TEST_F(ChangeViewerTest, ShowsFoldersLargestFirstWithTheirEntriesSideBySide) {
  Open(ReportOfChanges());
  QModelIndex drive = Row(QStringLiteral("C:"), {});
  // photos: 5 new files; the rest hold one or two changes each.
  EXPECT_EQ(RowsUnder(drive).first(), QStringLiteral("photos"));
  EXPECT_EQ(Folders().model()->index(0, FolderModel::kNew, drive).data().toString(), QStringLiteral("5"));

  Folders().setCurrentIndex(Row(QStringLiteral("docs"), drive));
  ASSERT_EQ(Entries().model()->rowCount(), 2);
  int grows = EntryCell(0, EntryModel::kName) == QStringLiteral("grows.txt") ? 0 : 1;
  EXPECT_EQ(EntryCell(grows, EntryModel::kChange), QStringLiteral("Modified"));
  EXPECT_EQ(EntryCell(grows, EntryModel::kOldSize), QStringLiteral("1"));
  EXPECT_EQ(EntryCell(grows, EntryModel::kNewSize), QStringLiteral("3"));
  EXPECT_TRUE(Entries().model()->index(grows, EntryModel::kNewSize).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(Entries().model()->index(grows, EntryModel::kNewAttributes).data(Qt::FontRole).isValid());
  EXPECT_EQ(EntryCell(1 - grows, EntryModel::kChange), QStringLiteral("Moved to C:\\archive\\moved.txt"));
  // Two new folders and five new files; the move counts once, its bytes on both sides.
  EXPECT_EQ(Status(), QStringLiteral("Shown: 7 new, 1 modified, 1 deleted, 1 moved; %1 added, %2 removed")
                          .arg(QLocale().formattedDataSize(5000 + 2 + 11), QLocale().formattedDataSize(4 + 11)));
}

// A file whose deep record shows a change, and nothing else: its row under Modified alone
// names what changed, marked, with each item on a line of its own over it.
TEST_F(ChangeViewerTest, ShowsWhatTheDeepRecordShowsChanged) {
  std::string file = scene.Put("tool", "#!/bin/sh");
  scene.Put("other.txt", "other");
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  RecordingHost host;
  std::string snapshot = TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\", IgnoreRules(), {true}).path;
  std::this_thread::sleep_for(std::chrono::milliseconds(25));  // change times move in ticks
  ASSERT_EQ(chmod(file.c_str(), 04755), 0);
  scene.Put("new.txt", "new");
  Open(scene.Find(snapshot).reportPath);
  for (int kind : {0, 2, 3}) viewer->findChildren<QCheckBox*>().at(kind)->setChecked(false);  // Modified alone
  Folders().setCurrentIndex(Row(QStringLiteral("C:"), {}));
  ASSERT_EQ(Entries().model()->rowCount(), 1);
  EXPECT_EQ(EntryCell(0, EntryModel::kName), QStringLiteral("tool"));
  EXPECT_EQ(Entries().model()->headerData(EntryModel::kChanged, Qt::Horizontal).toString(), QStringLiteral("Changed"));
  QModelIndex changed = Entries().model()->index(0, EntryModel::kChanged);
  EXPECT_EQ(changed.data().toString(), QStringLiteral("mode 0644 -> 4755; change time"));
  EXPECT_TRUE(changed.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(changed.data(Qt::ToolTipRole).toString(), QStringLiteral("mode 0644 -> 4755\nchange time"));
  EXPECT_FALSE(Entries().model()->index(0, EntryModel::kNewSize).data(Qt::FontRole).isValid()) << "the size stayed";
}

// A folder made world-writable is a modified folder of its parent, with its Changed column.
TEST_F(ChangeViewerTest, ShowsAFolderWhoseModeChanged) {
  std::string folder = scene.drive.Path() + "/cron.d";
  scene.Put("cron.d/job", "job");
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  RecordingHost host;
  std::string snapshot = TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\", IgnoreRules(), {true}).path;
  std::this_thread::sleep_for(std::chrono::milliseconds(25));  // change times move in ticks
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  Open(scene.Find(snapshot).reportPath);
  Folders().setCurrentIndex(Row(QStringLiteral("C:"), {}));
  ASSERT_EQ(Entries().model()->rowCount(), 1);
  EXPECT_EQ(EntryCell(0, EntryModel::kName), QStringLiteral("cron.d"));
  EXPECT_EQ(EntryCell(0, EntryModel::kChange), QStringLiteral("Modified folder"));
  QModelIndex changed = Entries().model()->index(0, EntryModel::kChanged);
  EXPECT_EQ(changed.data().toString(), QStringLiteral("mode 0755 -> 0777"));
  EXPECT_TRUE(changed.data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(ChangeViewerTest, FiltersByKindAndPatternAsTyped) {
  Open(ReportOfChanges());
  viewer->findChildren<QCheckBox*>().at(0)->setChecked(false);  // New
  EXPECT_TRUE(Status().startsWith(QStringLiteral("Shown: 0 new, 1 modified, 1 deleted, 1 moved;")));
  EXPECT_FALSE(RowsUnder(Row(QStringLiteral("C:"), {})).contains(QStringLiteral("photos")));

  viewer->findChildren<QCheckBox*>().at(0)->setChecked(true);
  QTest::keyClicks(viewer->findChild<QLineEdit*>(QStringLiteral("pattern")), QStringLiteral("MOVED"));
  EXPECT_TRUE(Status().startsWith(QStringLiteral("Shown: 0 new, 0 modified, 0 deleted, 1 moved;")));

  viewer->findChildren<QCheckBox*>().at(3)->setChecked(false);  // Moved
  EXPECT_TRUE(Status().startsWith(QStringLiteral("Shown: 0 new, 0 modified, 0 deleted, 0 moved;")));
  EXPECT_EQ(Folders().model()->rowCount({}), 0);
}

TEST_F(ChangeViewerTest, KeysCopyAPathOpenItsFolderAndTheReport) {
  std::string report = ReportOfChanges();
  Open(report);
  viewer->show();
  viewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
  QModelIndex drive = Row(QStringLiteral("C:"), {});
  Folders().setCurrentIndex(Row(QStringLiteral("photos"), drive));
  Entries().setFocus();
  Entries().setCurrentIndex(Entries().model()->index(0, 0));
  QTest::keyClick(&Entries(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), scene.drive.Path() + "/photos/p0.jpg");
  QTest::keyClick(&Entries(), Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(&Entries(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_EQ(scene.platform.opened.size(), 2u);
  EXPECT_EQ(scene.platform.opened[0].first, "C:\\photos\\");
  EXPECT_EQ(scene.platform.opened[1].first, report);
}

TEST_F(ChangeViewerTest, NamesTheFoldersNotCheckedAtTheirPlace) {
  Open(ReportNotingAFolder());
  QModelIndex drive = Row(QStringLiteral("C:"), {});
  QModelIndex mounted = Row(QStringLiteral("data (not checked)"), Row(QStringLiteral("mnt"), drive));
  EXPECT_TRUE(mounted.data(Qt::ToolTipRole).toString().contains(QStringLiteral("another file system")));
  // Its entries, which the report cannot list, give way to the reason.
  Folders().setCurrentIndex(mounted);
  EXPECT_EQ(viewer->findChild<QLabel*>(QStringLiteral("entriesNote"))->text().toStdString(),
            "C:\\mnt\\data\\ (not checked): another file system is mounted there");
  EXPECT_TRUE(Status().endsWith(QStringLiteral("1 folder not read fully or not checked"))) << Status().toStdString();
}

TEST_F(ChangeViewerTest, AFileThatIsNoReportIsNamedAndNothingOpens) {
  std::ofstream(scene.work.Path() + "/binary.txt", std::ios::binary) << std::string("\x7F" "ELF\0\0", 6);
  EXPECT_EQ(OpenChangeViewer(scene.platform, dialogs, "D:\\binary.txt", nullptr), nullptr);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].toStdString(),
            scene.work.Path() + "/binary.txt: line 1 holds a NUL byte: the file is binary data, no report");
}

// Each key typed and each kind ticked keeps the folder chosen and the folders open, as far as
// the filter keeps them; where it keeps nothing in the chosen folder, the nearest above it that
// holds some is chosen.
TEST_F(ChangeViewerTest, AFilterKeepsTheChosenFolderAndTheFoldersOpen) {
  Open(ReportOfNestedChanges());
  QModelIndex docs = Row(QStringLiteral("docs"), Row(QStringLiteral("C:"), {}));
  Folders().expand(docs);
  QModelIndex letters = Row(QStringLiteral("letters"), docs);
  Folders().expand(letters);
  Folders().setCurrentIndex(Row(QStringLiteral("2024"), letters));

  Type(QStringLiteral("j"));
  EXPECT_EQ(ChosenFolder(), "C: > docs > letters > 2024");
  EXPECT_EQ(EntryNames(), std::vector<std::string>{"jan.txt"});
  Type(QStringLiteral("an"));
  EXPECT_EQ(ChosenFolder(), "C: > docs > letters > 2024");
  EXPECT_TRUE(Folders().isExpanded(Folders().currentIndex().parent())) << "letters";
  EXPECT_TRUE(Folders().isExpanded(Folders().currentIndex().parent().parent())) << "docs";

  viewer->findChild<QLineEdit*>(QStringLiteral("pattern"))->clear();
  EXPECT_EQ(ChosenFolder(), "C: > docs > letters > 2024");
  EXPECT_EQ(EntryNames().size(), 2);
  viewer->findChildren<QCheckBox*>().at(0)->setChecked(false);  // New: 2024 and letters hold nothing else
  EXPECT_EQ(ChosenFolder(), "C: > docs");
  EXPECT_EQ(EntryNames(), std::vector<std::string>{"grows.txt"});
  EXPECT_TRUE(Status().startsWith(QStringLiteral("Shown: 0 new, 1 modified,"))) << Status().toStdString();
}

// A pattern's matches are shown where they lie, however deep, as the folders that lead to them
// open; a folder whose changes all lie below it says so where its entries would be.
TEST_F(ChangeViewerTest, APatternOpensTheFoldersOfItsMatchesAndAFolderSaysWhereItsChangesLie) {
  Open(ReportOfNestedChanges());
  QModelIndex drive = Row(QStringLiteral("C:"), {});
  ASSERT_FALSE(Folders().isExpanded(Row(QStringLiteral("docs"), drive)));
  Type(QStringLiteral("feb"));
  QModelIndex docs = Row(QStringLiteral("docs"), Row(QStringLiteral("C:"), {}));
  QModelIndex letters = Row(QStringLiteral("letters"), docs);
  EXPECT_TRUE(Folders().isExpanded(docs));
  EXPECT_TRUE(Folders().isExpanded(letters));
  EXPECT_EQ(RowsUnder(letters).join(QStringLiteral(", ")).toStdString(), "2024");

  auto* note = viewer->findChild<QLabel*>(QStringLiteral("entriesNote"));
  ASSERT_NE(note, nullptr);
  Folders().setCurrentIndex(letters);
  EXPECT_TRUE(note->isVisible());
  EXPECT_FALSE(Entries().isVisible());
  EXPECT_EQ(note->text().toStdString(), "What changed in C:\\docs\\letters\\ lies in the folders below it.");
  Folders().setCurrentIndex(Row(QStringLiteral("2024"), letters));
  EXPECT_FALSE(note->isVisible());
  EXPECT_EQ(EntryNames(), std::vector<std::string>{"feb.txt"});
}

// A file moved far: its Change column does not widen to the whole path, which its tooltip holds.
TEST_F(ChangeViewerTest, TheChangeColumnDoesNotWidenToALongPath) {
  scene.Put("docs/moved.txt", "moved along");
  std::string snapshot = scene.TakeSnapshotOfC();
  std::string far = "archive/" + std::string(120, 'f') + "/" + std::string(120, 'g');
  std::filesystem::create_directories(scene.drive.Path() + "/" + far);
  std::filesystem::rename(scene.drive.Path() + "/docs/moved.txt", scene.drive.Path() + "/" + far + "/moved.txt");
  Open(scene.Find(snapshot).reportPath);
  Folders().setCurrentIndex(Row(QStringLiteral("docs"), Row(QStringLiteral("C:"), {})));
  ASSERT_EQ(Entries().model()->rowCount(), 1);
  QModelIndex change = Entries().model()->index(0, EntryModel::kChange);
  QString moved = change.data().toString();
  ASSERT_TRUE(moved.startsWith(QStringLiteral("Moved to C:\\archive\\fff"))) << moved.toStdString();
  EXPECT_LT(Entries().columnWidth(EntryModel::kChange), Entries().fontMetrics().horizontalAdvance(moved) / 2);
  EXPECT_EQ(change.data(Qt::ToolTipRole).toString().toStdString(), moved.toStdString());
}

// Each row as tall as its names need: a CJK name, whose font stands taller than the first row's,
// is not cut at its foot (an underscore, a "g"). Shows a fault only where a CJK font is installed.
TEST_F(ChangeViewerTest, RowsOfCjkNamesAreNotCut) {
  std::string snapshot = scene.TakeSnapshotOfC();
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
  scene.Put("a/a.txt", "a");
  scene.Put("a/" + japanese + "_3026.png", "b");
  scene.Put(japanese + "/a.txt", "c");
  Open(scene.Find(snapshot).reportPath);
  QModelIndex drive = Row(QStringLiteral("C:"), {});
  Folders().setCurrentIndex(Row(QStringLiteral("a"), drive));
  ASSERT_EQ(Entries().model()->rowCount(), 2);
  auto expectWhole = [](QTreeView& view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(&view);
    EXPECT_GE(view.visualRect(index).height(), view.itemDelegateForIndex(index)->sizeHint(option, index).height())
        << index.data().toString().toStdString();
  };
  for (int row = 0; row < 2; ++row) expectWhole(Entries(), Entries().model()->index(row, EntryModel::kName));
  for (int row = 0; row < Folders().model()->rowCount(drive); ++row) expectWhole(Folders(), Folders().model()->index(row, 0, drive));
}

// A changed value, a folder not checked and a share's bar are marked, and read, under a light
// theme and a dark one.
TEST_F(ChangeViewerTest, MarksReadUnderALightAndADarkPalette) {
  const struct {
    const char* label;
    QPalette palette;
  } themes[] = {{"light", PaletteOf(Qt::white, Qt::black, QColor(48, 140, 198))},
                {"dark", PaletteOf(QColor(45, 45, 45), Qt::white, QColor(21, 83, 158))}};
  std::string changes = ReportOfChanges();
  for (const auto& theme : themes) {
    SCOPED_TRACE(theme.label);
    Open(changes).setPalette(theme.palette);
    Folders().setCurrentIndex(Row(QStringLiteral("docs"), Row(QStringLiteral("C:"), {})));
    int grows = EntryCell(0, EntryModel::kName) == QStringLiteral("grows.txt") ? 0 : 1;
    EXPECT_GE(DrawnContrast(Entries(), Entries().model()->index(grows, EntryModel::kNewSize)), 4.5) << "a changed value";
    QModelIndex whole = Row(QStringLiteral("C:"), {}).siblingAtColumn(FolderModel::kShare);  // 100 %: all bar
    EXPECT_GE(DrawnContrast(Folders(), whole), 4.5) << "a share over its bar";
    delete viewer;

    Open(ReportNotingAFolder()).setPalette(theme.palette);
    QModelIndex mounted = Row(QStringLiteral("data (not checked)"), Row(QStringLiteral("mnt"), Row(QStringLiteral("C:"), {})));
    Folders().setCurrentIndex(Row(QStringLiteral("mnt"), Row(QStringLiteral("C:"), {})));  // not the one measured
    EXPECT_GE(DrawnContrast(Folders(), mounted), 4.5) << "a folder not checked";
    delete viewer;
    viewer = nullptr;
  }
}

// Every time the viewer shows is in one style: the locale's short date with the year in full,
// and the time of day in 24 hours to the millisecond.
TEST(ShownTimeTest, IsTheLocalesShortDateWithTheYearInFullAndTheTimeToTheMillisecond) {
  const struct {
    const char* locale;
    const char* shown;
  } cases[] = {{"en_US", "12/18/2026 16:31:05.005"},
               {"en_GB", "18/12/2026 16:31:05.005"},
               {"de_DE", "18.12.2026 16:31:05.005"},
               {"ja_JP", "2026/12/18 16:31:05.005"}};
  QLocale before;
  std::int64_t time = ReadDateAndTime("18-12-2026", "16:31:5:5");
  ASSERT_NE(time, kNoTime);
  for (const auto& one : cases) {
    QLocale::setDefault(QLocale(QString::fromLatin1(one.locale)));
    EXPECT_EQ(ShownTime(time).toStdString(), one.shown) << one.locale;
  }
  QLocale::setDefault(before);
  EXPECT_TRUE(ShownTime(kNoTime).isEmpty());
}

// CTest runs the viewer's tests a second time at QT_SCALE_FACTOR=2 on a screen of 1280 x 900
// pixels, where the size it asks for, 1000 x 700, does not fit.
TEST_F(ChangeViewerTest, FitsTheScreensAvailableAreaAtAnyScale) {
  Open(ReportOfChanges());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
  QRect available = viewer->screen()->availableGeometry();
  EXPECT_TRUE(available.contains(viewer->frameGeometry()))
      << "at scale " << viewer->devicePixelRatio() << ": " << viewer->frameGeometry().width() << " x "
      << viewer->frameGeometry().height() << " on " << available.width() << " x " << available.height();
  QSize frame = viewer->frameGeometry().size() - viewer->size();
  if (available.size().expandedTo(QSize(1000, 700) + frame) == available.size()) {
    EXPECT_EQ(viewer->size(), QSize(1000, 700));
  }
  auto* status = viewer->findChild<QLabel*>(QStringLiteral("status"));
  EXPECT_TRUE(viewer->rect().contains(QRect(status->mapTo(viewer, QPoint(0, 0)), status->size())))
      << "the status line lies outside the window";
  EXPECT_LE(Folders().header()->length(), Folders().viewport()->width()) << "the totals' columns lie out of sight";
}

}  // namespace
}  // namespace driftmark::testing
