// The window lies within its screen's available area, with the reports panel shown too, at
// any scale; where the screen has room for it, it stands where the form puts it, at 248,140.
// CTest runs these tests a second time at QT_SCALE_FACTOR=2 on a screen of 1024 x 768 pixels,
// where the form's place and its height with the reports do not fit.
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include "window_fixture.h"

namespace driftmark::testing {
namespace {

class WindowPlacementTest : public WindowTest {};

TEST_F(WindowPlacementTest, TheWindowStaysWithinTheScreensAvailableArea) {
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QRect available = w.screen()->availableGeometry();
  QRect grownAtTheFormsPlace(QPoint(248, 140), w.frameGeometry().size() + QSize(0, 105 + 12));
  bool roomForTheForm = available.contains(grownAtTheFormsPlace);

  EXPECT_TRUE(available.contains(w.frameGeometry())) << "at rest, at scale " << w.devicePixelRatio();
  if (roomForTheForm) {
    EXPECT_EQ(w.pos(), QPoint(248, 140));
  }

  w.ViewReportsClick();
  EXPECT_TRUE(available.contains(w.frameGeometry())) << "with the reports, at scale " << w.devicePixelRatio();
  EXPECT_EQ(ui.StatusBar1->geometry().bottom(), w.height() - 1);
  EXPECT_GE(ui.ShellListView1->height(), 56);
  EXPECT_EQ(w.height(), 285 + ui.ShellListView1->height() + 12);
  if (roomForTheForm) {
    EXPECT_EQ(w.pos(), QPoint(248, 140));
    EXPECT_EQ(ui.ShellListView1->height(), 105);
  }

  w.ViewReportsClick();
  EXPECT_EQ(w.height(), w.InitialFormHeight);
  EXPECT_TRUE(available.contains(w.frameGeometry()));
}

}  // namespace
}  // namespace driftmark::testing
