// Each message carries the weight of what it says: a failure the critical icon, a word that
// informs (why nothing was done, what to do first, what the drives are) the information icon.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/dialogs.h"
#include "panel_probe.h"
#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Picks which of the two dialog calls is made in the first test, and which recorded list must hold
// the message in the window tests.
enum class Weight { kFailure, kHint };

// Holds copies of what the box showed, since they are compared after the box has closed. An icon
// still at NoIcon means no box was seen.
struct ShownBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
};

// Shows a message through the desktop's dialogs, and closes the box it opens once it is seen.
ShownBox ShowThroughTheDesktop(Weight weight, const QString& text) {
  ShownBox shown;
  // A modal box holds up the call that shows it, so the timer has to run inside the box's own
  // event loop to read and close it.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A tick may come before the box is the active modal widget. The timer repeats, so the next
    // tick 10 ms later tries again.
    if (!box) return;
    shown = {box->icon(), box->windowTitle(), box->text()};
    box->done(QMessageBox::Ok);
  });
  closer.start(10);
  DesktopDialogs dialogs;
  if (weight == Weight::kFailure) dialogs.ShowError(nullptr, text);
  if (weight == Weight::kHint) dialogs.ShowHint(nullptr, text);
  return shown;
}

TEST(DesktopDialogs, AFailureCarriesTheCriticalIconAndAHintTheInformationOne) {
  struct {
    Weight weight;
    QMessageBox::Icon icon;
  } cases[] = {{Weight::kFailure, QMessageBox::Critical}, {Weight::kHint, QMessageBox::Information}};
  for (const auto& c : cases) {
    ShownBox shown = ShowThroughTheDesktop(c.weight, QStringLiteral("what is said"));
    EXPECT_EQ(shown.icon, c.icon);
    EXPECT_EQ(shown.title, "Driftmark");
    EXPECT_EQ(shown.text, "what is said");
  }
}

// One message and the way to provoke it. The steps are plain function pointers, so the lambdas
// given for them cannot capture.
struct WeightCase {
  const char* label;
  void (*arrange)(TestPlatform&);
  void (*act)(TDriftmark&);
  // Only the start of the message is compared: for the drive that does not answer, "C:\" is enough
  // and the rest may vary.
  const char* saidStart;
  Weight weight;
};

class MessageWeightTest : public WindowTest, public ::testing::WithParamInterface<WeightCase> {};

void Nothing(TestPlatform&) {}
// For messages that come up while the window is being made, with no click needed.
void NoAction(TDriftmark&) {}

TEST_P(MessageWeightTest, EachMessageHasTheWeightOfWhatItSays) {
  const WeightCase& c = GetParam();
  // The platform must be arranged before Window() is called: the letter table cases do nothing
  // afterwards, so their message has to be there by then.
  c.arrange(platform);
  TDriftmark& w = Window();
  c.act(w);
  const std::vector<QString>& expected = c.weight == Weight::kHint ? dialogs->hints : dialogs->errors;
  const std::vector<QString>& other = c.weight == Weight::kHint ? dialogs->errors : dialogs->hints;
  // Stops the test here when the list is empty, as front() below needs an element. The first
  // message of the other list is printed, which shows one given the wrong weight.
  ASSERT_EQ(expected.size(), 1u) << "other: " << (other.empty() ? "" : other.front().toStdString());
  EXPECT_TRUE(expected.front().startsWith(QString::fromUtf8(c.saidStart))) << expected.front().toStdString();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(other.empty()) << other.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageWeightTest,
    ::testing::Values(
        WeightCase{"Find Changes with no kind of change ticked", Nothing,
                   [](TDriftmark& w) {
                     Controls ui(w);
                     for (QCheckBox* box : {ui.NewCheck, ui.ModCheck, ui.DelCheck}) box->setChecked(false);
                     w.FindChangesClick();
                   },
                   "Find Changes has nothing to look for: ", Weight::kHint},
        WeightCase{"Find Changes before any snapshot", Nothing, [](TDriftmark& w) { w.FindChangesClick(); },
                   "C:\\ has no snapshot yet: take one first", Weight::kHint},
        WeightCase{"Delete Snapshot with none", Nothing, [](TDriftmark& w) { w.DeleteSnapClick(); },
                   "C:\\ has no snapshot to delete.", Weight::kHint},
        WeightCase{"Rename Snapshot with none", Nothing, [](TDriftmark& w) { w.RenameSnapClick(); },
                   "C:\\ has no snapshot to rename.", Weight::kHint},
        WeightCase{"drives that carry one UUID, as a disk and its block copy do",
                   [](TestPlatform& p) {
                     // A note about the letters is expected as a hint, while lettersProblem below
                     // is expected as an error.
                     p.lettersNote = "D:\\ (/mnt/disk, /dev/sdb1) and E:\\ (/mnt/copy, /dev/sdc1) carry one UUID (u-1)";
                   },
                   NoAction, "D:\\ (/mnt/disk, /dev/sdb1) and E:\\ (/mnt/copy, /dev/sdc1) carry one UUID",
                   Weight::kHint},
        WeightCase{"a letter table that cannot be read",
                   [](TestPlatform& p) { p.lettersProblem = "/data/Drive Letters.txt: line 2: no time ends it"; },
                   NoAction, "/data/Drive Letters.txt: line 2: no time ends it", Weight::kFailure},
        WeightCase{"a drive that does not answer", [](TestPlatform& p) { p.unanswering.insert("C:\\"); },
                   [](TDriftmark& w) { w.TakeSnapClick(); }, "C:\\", Weight::kFailure}),
    LabelName());

}  // namespace
}  // namespace driftmark::testing
