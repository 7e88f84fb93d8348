// The status line read whole: its tooltip holds the whole text, a text too long for it is
// shortened where it loses least, and the F4 hint covers none of it and shows only while F4
// has changes to show.
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <filesystem>

#include "app/status_line.h"
#include "support/case_names.h"
#include "viewer/change_viewer.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

class StatusLineWindowTest : public WindowTest {
 protected:
  // The window after a snapshot and a Find Changes that found a new and a deleted file.
  TDriftmark& AfterFindChanges() {
    driveC.WriteFile("gone.txt", "gone");
    TDriftmark& w = ActiveAfterSnapshotOfC();
    std::filesystem::remove(driveC.Path() + "/gone.txt");
    driveC.WriteFile("new.txt", "new");
    w.FindChangesClick();
    return w;
  }

  static StatusLine& Line(TDriftmark& w) { return static_cast<StatusLine&>(*Controls(w).StatusBar1); }
  static QLabel* Hint(TDriftmark& w) { return w.findChild<QLabel*>(QStringLiteral("ChangesKey")); }
};

TEST_F(StatusLineWindowTest, TheTooltipHoldsTheWholeText) {
  TDriftmark& w = AfterFindChanges();
  QString finished = QStringLiteral("Finished scanning: C:\\ [1 new, 0 modified, 1 deleted]");
  EXPECT_EQ(w.StatusText().toStdString(), finished.toStdString());
  EXPECT_EQ(Controls(w).StatusBar1->toolTip().toStdString(), finished.toStdString());
  w.ShowStatus("Aborted scanning: C:\\");
  EXPECT_EQ(Controls(w).StatusBar1->toolTip().toStdString(), "Aborted scanning: C:\\");
}

// Texts as long as a deep folder or a report of many changes makes them, at the line's width.
struct LongText {
  const char* label;
  std::string text;
  std::string kept;  // what stays at its start; the end of a path stays too
  bool endsInPath;
};

void PrintTo(const LongText& value, std::ostream* out) { *out << value.label; }

class LongStatusTest : public StatusLineWindowTest, public ::testing::WithParamInterface<LongText> {};

TEST_P(LongStatusTest, IsShortenedToTheLineWhereItLosesLeast) {
  const LongText& c = GetParam();
  TDriftmark& w = Window();
  Activate(w);
  w.ShowStatus(c.text);
  StatusLine& line = Line(w);
  QString text = QString::fromStdString(c.text);
  QString shown = line.ShownText();
  EXPECT_NE(shown, text);
  EXPECT_LE(line.fontMetrics().horizontalAdvance(shown), line.width());
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(c.kept))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  if (c.endsInPath) {
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\\last folder\\"))) << shown.toStdString();
  }
  EXPECT_EQ(line.toolTip(), text);
}

std::string DeepFolder() {
  std::string path = "C:\\";
  for (int depth = 0; depth < 12; ++depth) path += "folder number " + std::to_string(depth) + "\\";
  return path + "last folder\\";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LongStatusTest,
    ::testing::Values(LongText{"a deep folder walked", "Currently scanning: " + DeepFolder(), "Currently scanning: C:\\",
                               true},
                      LongText{"a deep folder compared", "Scan 2: " + DeepFolder(), "Scan 2: C:\\", true},
                      LongText{"a result with counts and a note",
                               "Finished scanning: C:\\ [400000 new, 200000 modified, 340000 deleted] - 20000 folders "
                               "could not be checked, and a few more words to make it long",
                               "Finished scanning: C:\\ [400000 new", false}),
    LabelName());

TEST_F(StatusLineWindowTest, TheHintCoversNoneOfTheText) {
  TDriftmark& w = AfterFindChanges();
  QLabel* hint = Hint(w);
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->text(), "F4 shows the changes");
  QStatusBar* line = Controls(w).StatusBar1;
  QRect hintArea(hint->mapTo(&w, QPoint(0, 0)), hint->size());
  QRect lineArea(line->mapTo(&w, QPoint(0, 0)), line->size());
  EXPECT_FALSE(hintArea.intersects(lineArea));
  EXPECT_EQ(Line(w).ShownText().toStdString(), w.StatusText().toStdString()) << "the whole line is the text's";
  // Nor any control.
  for (QWidget* control : w.findChildren<QWidget*>()) {
    if (control != hint && control->isVisible() && control->parentWidget() == hint->parentWidget()) {
      EXPECT_FALSE(hint->geometry().intersects(control->geometry())) << control->objectName().toStdString();
    }
  }
}

// The hint and F4 go with the outcome of the Find Changes that they are of: once a later scan
// or a command's note is on the line, neither shows that report's changes.
struct LaterAction {
  const char* label;
  std::function<void(TDriftmark&)> act;
};

void PrintTo(const LaterAction& value, std::ostream* out) { *out << value.label; }

class HintAfterTest : public StatusLineWindowTest, public ::testing::WithParamInterface<LaterAction> {
 protected:
  TemporaryHome home_;  // Delete Snapshot's trash
};

TEST_P(HintAfterTest, GoesWithTheOutcomeItIsOf) {
  TDriftmark& w = AfterFindChanges();
  ASSERT_TRUE(Hint(w)->isVisible());
  GetParam().act(w);
  EXPECT_FALSE(Hint(w)->isVisible()) << w.StatusText().toStdString();
  QTest::keyClick(&w, Qt::Key_F4);
  EXPECT_EQ(w.findChild<ChangeViewer*>(), nullptr);
  EXPECT_TRUE(dialogs->errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, HintAfterTest,
    ::testing::Values(LaterAction{"Take Snapshot", [](TDriftmark& w) { w.TakeSnapClick(); }},
                      LaterAction{"Delete Snapshot", [](TDriftmark& w) { w.DeleteSnapClick(); }}),
    LabelName());

}  // namespace
}  // namespace driftmark::testing
