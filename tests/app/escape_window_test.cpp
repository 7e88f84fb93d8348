// Escape cancels a running scan every time, wherever the focus is: a press that is let go
// before the scan's next poll, or that a combo box's open list takes for itself, still counts.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <tuple>

#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

enum class Scan { kSnapshot, kFindChanges };

// Where the focus is when Escape is pressed: it is pressed on the focused widget.
struct FocusCase {
  const char* label;
  std::function<void(Controls&)> focus;
};

void PrintTo(const FocusCase& value, std::ostream* out) { *out << value.label; }
void PrintTo(Scan scan, std::ostream* out) { *out << (scan == Scan::kSnapshot ? "Take Snapshot" : "Find Changes"); }

class EscapeWindowTest : public WindowTest {
 protected:
  // The window, active, with a snapshot of C: and a change since, for Find Changes to find.
  TDriftmark& ActiveWindowWithSnapshot() {
    driveC.WriteFile("kept.txt", "kept");
    driveC.WriteFile("sub/b.txt", "beta");
    TDriftmark& w = ActiveAfterSnapshotOfC();
    driveC.WriteFile("new.txt", "new");
    return w;
  }

  void RunScan(TDriftmark& w, Scan scan) {
    if (scan == Scan::kSnapshot)
      w.TakeSnapClick();
    else
      w.FindChangesClick();
  }

  // Runs the scan; at the first entry of C: looked up, the focus is placed and Escape pressed
  // and let go at once, between two of the scan's polls.
  void ScanWithEscapeTapped(TDriftmark& w, Scan scan, const std::function<void()>& focus) {
    bool tapped = false;
    platform.beforeLookup = [&](const std::string& path) {
      if (tapped || !path.starts_with("C:\\")) return;  // the snapshot's own look-up comes first
      tapped = true;
      focus();
      ASSERT_NE(QApplication::focusWidget(), nullptr);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    };
    RunScan(w, scan);
    platform.beforeLookup = nullptr;
    ASSERT_TRUE(tapped);
  }

  std::vector<std::string> Snapshots() const { return ListingOrder(work.Path() + "/Snapshots"); }
  std::vector<std::string> Reports() const { return ListingOrder(work.Path() + "/Reports"); }
};

class EscapeTappedWindowTest : public EscapeWindowTest,
                               public ::testing::WithParamInterface<std::tuple<FocusCase, Scan>> {};

TEST_P(EscapeTappedWindowTest, CancelsTheScanWriteNothingAndSaysSo) {
  const auto& [place, scan] = GetParam();
  TDriftmark& w = ActiveWindowWithSnapshot();
  Controls ui(w);
  std::vector<std::string> snapshotsBefore = Snapshots();
  ScanWithEscapeTapped(w, scan, [&] { place.focus(ui); });

  EXPECT_EQ(Snapshots(), snapshotsBefore);
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_EQ(w.StatusText().toStdString(), "Aborted scanning: C:\\");
  w.repaint();
  EXPECT_EQ(w.StatusText().toStdString(), "Aborted scanning: C:\\");
  EXPECT_FALSE(w.EscapeDown());
  ExpectIdle(w);
}

// The focus in a combo box's line, or in its open list, which closes on Escape.
void FocusInBox(QComboBox* box) {
  box->setFocus();
  ASSERT_TRUE(box->lineEdit()->hasFocus());
}

void OpenListOf(QComboBox* box) {
  box->showPopup();
  ASSERT_TRUE(box->view()->isVisible());
  box->view()->setFocus();
  ASSERT_TRUE(box->view()->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(
    Places, EscapeTappedWindowTest,
    ::testing::Combine(
        ::testing::Values(FocusCase{"the Stop button", [](Controls& ui) { ui.StopSnap->setFocus(); }},
                          FocusCase{"the drive box", [](Controls& ui) { FocusInBox(ui.DriveBox); }},
                          FocusCase{"the snapshot box", [](Controls& ui) { FocusInBox(ui.SnapFileName); }},
                          FocusCase{"the drive box's open list", [](Controls& ui) { OpenListOf(ui.DriveBox); }},
                          FocusCase{"the snapshot box's open list",
                                    [](Controls& ui) { OpenListOf(ui.SnapFileName); }}),
        ::testing::Values(Scan::kSnapshot, Scan::kFindChanges)),
    [](const ::testing::TestParamInfo<std::tuple<FocusCase, Scan>>& info) {
      return CaseName(std::get<0>(info.param).label) +
             (std::get<1>(info.param) == Scan::kSnapshot ? "_TakeSnapshot" : "_FindChanges");
    });

// A press counts for the scan it falls in: one before a scan, or one that cancelled the last,
// leaves the next to run to its end.
TEST_F(EscapeWindowTest, APressCountsOnlyForTheScanItFallsIn) {
  TDriftmark& w = ActiveWindowWithSnapshot();
  Controls ui(w);
  QTest::keyClick(&w, Qt::Key_Escape);
  w.FindChangesClick();
  EXPECT_EQ(w.StatusText().toStdString(), "Finished scanning: C:\\ [1 new, 0 modified, 0 deleted]");
  ASSERT_EQ(Reports().size(), 1u);

  ScanWithEscapeTapped(w, Scan::kFindChanges, [&] { ui.StopSnap->setFocus(); });
  EXPECT_EQ(w.StatusText().toStdString(), "Aborted scanning: C:\\");
  EXPECT_EQ(Reports().size(), 1u);

  std::filesystem::remove(driveC.Path() + "/new.txt");
  w.TakeSnapClick();
  EXPECT_EQ(w.StatusText().toStdString(), "Finished scanning: C:\\ [2 folders, 2 files]");
  EXPECT_EQ(Snapshots().size(), 4u);  // two snapshots, each with its record
}

}  // namespace
}  // namespace driftmark::testing
