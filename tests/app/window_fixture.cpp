#include "window_fixture.h"

#include <QPushButton>

namespace driftmark::testing {

std::optional<QString> ScriptedDialogs::ChooseSnapshotToOpen(QWidget*, const QString& startFolder) {
  openStartFolders.push_back(startFolder);
  if (openAnswers.empty()) return std::nullopt;
  std::optional<QString> answer = openAnswers.front();
  openAnswers.pop_front();
  return answer;
}

std::optional<QString> ScriptedDialogs::ChooseSnapshotName(QWidget*) {
  if (saveAnswers.empty()) return std::nullopt;
  std::optional<QString> answer = saveAnswers.front();
  saveAnswers.pop_front();
  return answer;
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
    dialogs = scripted.get();
    window_ = std::make_unique<TDriftmark>(platform, std::move(scripted));
  }
  return *window_;
}

std::string WindowTest::HostOn(char letter, const std::string& relative) const {
  const TempFolder& folder = letter == 'C' ? driveC : letter == 'D' ? driveD : work;
  return folder.Path() + "/" + relative;
}

void WindowTest::ExpectIdle(TDriftmark& w) {
  for (QPushButton* button : {w.TakeSnap, w.ViewSnap, w.DeleteSnap, w.FindChanges, w.RenameSnap, w.LoadSnap,
                              w.ViewReports, w.Help})
    EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
  EXPECT_FALSE(w.StopSnap->isVisible());
  EXPECT_EQ(w.windowTitle(), "Driftmark");
  EXPECT_EQ(w.ApplicationTitle(), "Driftmark");
}

std::string WindowTest::WriteSnapshotFile(const std::string& name, const std::string& thirdLine,
                                          long long mtimeSeconds) {
  std::string path = work.WriteFile("Snapshots/" + name, "100\r\n\r\n" + thirdLine + "\r\n");
  SetFileTimes(path, mtimeSeconds);
  return path;
}

}  // namespace driftmark::testing
