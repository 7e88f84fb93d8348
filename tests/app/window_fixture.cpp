/*
 * Sets up what the window tests share: three drives mapped to temporary folders, a window created
 * on first use, and dialogs answered from queues. A test arranges platform and files, calls
 * Window(), acts on the window, then reads the dialogs' records and the controls, which are found
 * by object name. The dialogs pointer is null until Window() has run, so answers can be queued
 * only after that.
 */
#include "window_fixture.h"

#include <QTest>
#include <stdexcept>
#include <string>

#include "panel_probe.h"

namespace driftmark::testing {
namespace {

// The window's child of that name and kind; a test that asks for one the window lacks fails.
template <typename Control>
Control* Find(TDriftmark& window, const char* name) {
  // The search matches type as well as name, so a control of another kind under the right name
  // also ends in the exception.
  auto* control = window.findChild<Control*>(QLatin1String(name));
  if (!control) throw std::logic_error(std::string("the window has no control named ") + name);
  return control;
}

}  // namespace

// Every control is looked up, so one missing name fails even a test that never uses that control.
// The pointers belong to the window and must not be used after it is gone.
Controls::Controls(TDriftmark& window)
    : DriveBox(Find<QComboBox>(window, "DriveBox")),
      SnapFileName(Find<QComboBox>(window, "SnapFileName")),
      SnapInfo(Find<QLabel>(window, "SnapInfo")),
      ProgressBar1(Find<QProgressBar>(window, "ProgressBar1")),
      TakeSnap(Find<QPushButton>(window, "TakeSnap")),
      LoadSnap(Find<QPushButton>(window, "LoadSnap")),
      GroupBox1(Find<QGroupBox>(window, "GroupBox1")),
      NewCheck(Find<QCheckBox>(window, "NewCheck")),
      ModCheck(Find<QCheckBox>(window, "ModCheck")),
      DelCheck(Find<QCheckBox>(window, "DelCheck")),
      ViewSnap(Find<QPushButton>(window, "ViewSnap")),
      DeleteSnap(Find<QPushButton>(window, "DeleteSnap")),
      FindChanges(Find<QPushButton>(window, "FindChanges")),
      RenameSnap(Find<QPushButton>(window, "RenameSnap")),
      ViewReports(Find<QPushButton>(window, "ViewReports")),
      Help(Find<QPushButton>(window, "Help")),
      StopSnap(Find<QPushButton>(window, "StopSnap")),
      MyInfo(Find<QLabel>(window, "MyInfo")),
      StatusBar1(Find<QStatusBar>(window, "StatusBar1")),
      ShellListView1(Find<ReportsPanel>(window, "ShellListView1")),
      Memo1(Find<QPlainTextEdit>(window, "Memo1")) {}

namespace {

// The next scripted answer; none left cancels the dialog. Taken apart rather than copied
// whole: GCC 12 warns falsely of an uninitialized QString in a copied optional.
std::optional<QString> NextAnswer(std::deque<std::optional<QString>>& answers) {
  // An empty queue stays as it is, while a scripted cancel is used up: with {nullopt, "a"} the
  // first call cancels and the second gives "a".
  if (answers.empty() || !answers.front()) {
    if (!answers.empty()) answers.pop_front();
    return std::nullopt;
  }
  // Copied out before pop_front destroys the element.
  QString answer = *answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<QString> ScriptedDialogs::ChooseSnapshotToOpen(QWidget*, const QString& startFolder) {
  openStartFolders.push_back(startFolder);
  return NextAnswer(openAnswers);
}

std::optional<QString> ScriptedDialogs::ChooseSnapshotName(QWidget*, const RenameStart& start) {
  saveStarts.emplace_back(start.folder, start.currentName);
  return NextAnswer(saveAnswers);
}

std::string ReportText(const std::string& body) {
  const std::string title = "Report of Changes on C:\\ as at 19/06/03 compared against \"Snap.txt\"";
  // Parentheses matter: they repeat '-' to the title's length, where braces would ask for a list
  // of characters.
  const std::string rule(title.size(), '-');
  return rule + "\r\n" + title + "\r\n" + rule + "\r\n" + body;
}

TemporaryHome::TemporaryHome(bool withTrash) {
  // A variable that was not set gets no entry in saved_, which is how the destructor knows to
  // unset it rather than restore an empty value.
  for (const char* name : {"HOME", "XDG_DATA_HOME"})
    if (qEnvironmentVariableIsSet(name)) saved_[name] = qgetenv(name);
  qputenv("HOME", QByteArray::fromStdString(home_.Path()));
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(withTrash ? home_.MakeFolder("data") : DataFolder()));
}

TemporaryHome::~TemporaryHome() {
  // Restored before home_ is destroyed, so the environment never names a folder that has gone.
  for (const char* name : {"HOME", "XDG_DATA_HOME"})
    if (saved_.count(name))
      qputenv(name, saved_[name]);
    else
      qunsetenv(name);
}

WindowTest::WindowTest() {
  platform.AddDrive('C', driveC.Path());
  platform.AddDrive('D', driveD.Path());
  platform.AddDrive('W', work.Path());
  platform.workingFolder = "W:\\";
}

TDriftmark& WindowTest::Window() {
  if (!window_) {
    auto scripted = std::make_unique<ScriptedDialogs>();
    // The pointer is taken before the move, which leaves scripted null.
    dialogs = scripted.get();
    window_ = std::make_unique<TDriftmark>(platform, std::move(scripted));
  }
  return *window_;
}

std::string WindowTest::HostOn(char letter, const std::string& relative) const {
  // Any letter other than C or D means the working drive.
  const TempFolder& folder = letter == 'C' ? driveC : letter == 'D' ? driveD : work;
  return folder.Path() + "/" + relative;
}

void WindowTest::ExpectIdle(TDriftmark& w) {
  Controls ui(w);
  for (QPushButton* button : {ui.TakeSnap, ui.ViewSnap, ui.DeleteSnap, ui.FindChanges, ui.RenameSnap, ui.LoadSnap,
                              ui.ViewReports, ui.Help})
    EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
  // A child of a window that is not shown is never visible, so this tells something about Stop
  // only after show().
  EXPECT_FALSE(ui.StopSnap->isVisible());
  EXPECT_EQ(w.windowTitle(), "Driftmark");
  EXPECT_EQ(w.ApplicationTitle(), "Driftmark");
}

std::string WindowTest::Shown(const std::string& programPath) { return platform.HostPath(programPath).value_or("?"); }

void WindowTest::Activate(TDriftmark& w) {
  w.show();
  w.activateWindow();
  // A failed ASSERT returns from this helper alone; the calling test is marked as failed but goes
  // on.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Files written to C: before this call are in the snapshot; changes made after it are what a later
// comparison can find.
TDriftmark& WindowTest::ActiveAfterSnapshotOfC() {
  platform.diskSpace["C:\\"] = DiskSpace{1000, 51000};
  TDriftmark& w = Window();
  Activate(w);
  w.TakeSnapClick();
  return w;
}

std::string WindowTest::WriteSnapshotFile(const std::string& name, const std::string& thirdLine,
                                          long long mtimeSeconds) {
  // Follows a snapshot's layout, with a number first and the directory on the third line, as in
  // "Directory: C:\".
  std::string path = work.WriteFile("Snapshots/" + name, "100\r\n\r\n" + thirdLine + "\r\n");
  // Set after the write, which would itself move the modification time to the present.
  SetFileTimes(path, mtimeSeconds);
  return path;
}

RulesDialog* OpenRules(TDriftmark& w) {
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  RulesDialog* dialog = nullptr;
  (void)WaitUntil([&] {
    // Looked up afresh at each poll, since the dialog may come into being only while the wait is
    // running.
    dialog = w.findChild<RulesDialog*>("IgnoreRules");
    return dialog != nullptr && dialog->isVisible();
  });
  return dialog;
}

}  // namespace driftmark::testing
