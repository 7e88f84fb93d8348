#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/reports_panel.h"
#include "app/rules_dialog.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark::testing {

// Answers the window's dialogs from queues that a test fills, and records every error and hint
// shown.
class ScriptedDialogs : public Dialogs {
 public:
  std::optional<QString> ChooseSnapshotToOpen(QWidget*, const QString& startFolder) override;
  std::optional<QString> ChooseSnapshotName(QWidget*, const RenameStart& start) override;
  void ShowError(QWidget*, const QString& text) override { errors.push_back(text); }
  void ShowHint(QWidget*, const QString& text) override { hints.push_back(text); }
  bool Confirm(QWidget*, const QString& question, Answer defaultAnswer) override {
    questions.push_back(question);
    defaultAnswers.push_back(defaultAnswer);
    return confirmAnswer;
  }

  std::deque<std::optional<QString>> openAnswers;  // host paths; nullopt = cancel
  std::deque<std::optional<QString>> saveAnswers;
  std::vector<QString> openStartFolders;
  std::vector<std::pair<QString, QString>> saveStarts;  // (folder, name filled in)
  std::vector<QString> errors;
  std::vector<QString> hints;
  std::vector<QString> questions;
  std::vector<Answer> defaultAnswers;  // one for each question
  bool confirmAnswer = true;
};

// The window's controls, found by the names the form gives them.
struct Controls {
  explicit Controls(TDriftmark& window);

  QComboBox* DriveBox;
  QComboBox* SnapFileName;
  QLabel* SnapInfo;
  QProgressBar* ProgressBar1;
  QPushButton* TakeSnap;
  QPushButton* LoadSnap;
  QGroupBox* GroupBox1;
  QCheckBox* NewCheck;
  QCheckBox* ModCheck;
  QCheckBox* DelCheck;
  QPushButton* ViewSnap;
  QPushButton* DeleteSnap;
  QPushButton* FindChanges;
  QPushButton* RenameSnap;
  QPushButton* ViewReports;
  QPushButton* Help;
  QPushButton* StopSnap;
  QLabel* MyInfo;
  QStatusBar* StatusBar1;
  ReportsPanel* ShellListView1;
  QPlainTextEdit* Memo1;
};

// A report's text, as Find Changes begins one, followed by body.
std::string ReportText(const std::string& body);

// Points the desktop's trash into a temporary home for the length of a test.
class TemporaryHome {
 public:
  // withTrash false: a data folder that does not exist, so that nothing can be moved to a trash.
  explicit TemporaryHome(bool withTrash = true);
  ~TemporaryHome();
  std::string DataFolder() const { return home_.Path() + "/data"; }

 private:
  TempFolder home_;
  std::map<std::string, QByteArray> saved_;
};

// A window over drives mapped to temporary folders: C: (fixed) and D: (fixed), with the
// working folders on a drive W: of their own so that scans of C: and D: do not see them.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest();

  // Creates the window (FormCreate runs); call after arranging drives and files.
  TDriftmark& Window();
  // Host path of a path relative to a drive's folder.
  std::string HostOn(char letter, const std::string& relative) const;
  // The window at rest: the action buttons usable, Stop hidden, the captions plain.
  void ExpectIdle(TDriftmark& w);
  // Writes a snapshot-like file into the working Snapshots folder, with its mtime set.
  std::string WriteSnapshotFile(const std::string& name, const std::string& thirdLine, long long mtimeSeconds);
  // A program path as the window's messages name the program's own files: its host path.
  std::string Shown(const std::string& programPath);
  // Makes the window the active one, so that its keys and shortcuts work.
  void Activate(TDriftmark& w);
  // The window, active, after a Take Snapshot of C: as it holds its files now.
  TDriftmark& ActiveAfterSnapshotOfC();

  TempFolder driveC;
  TempFolder driveD;
  TempFolder work;
  TestPlatform platform;
  ScriptedDialogs* dialogs = nullptr;  // owned by the window

 private:
  std::unique_ptr<TDriftmark> window_;
};

// Opens the drive's rules dialog by Ctrl+I and waits until it shows; null where it does not.
RulesDialog* OpenRules(TDriftmark& w);

}  // namespace driftmark::testing
