#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark::testing {

// Answers the window's dialogs from queues that a test fills, and records every error shown.
class ScriptedDialogs : public Dialogs {
 public:
  std::optional<QString> ChooseSnapshotToOpen(QWidget*, const QString& startFolder) override;
  std::optional<QString> ChooseSnapshotName(QWidget*) override;
  void ShowError(QWidget*, const QString& text) override { errors.push_back(text); }
  bool Confirm(QWidget*, const QString&) override { return confirmAnswer; }

  std::deque<std::optional<QString>> openAnswers;  // host paths; nullopt = cancel
  std::deque<std::optional<QString>> saveAnswers;
  std::vector<QString> openStartFolders;
  std::vector<QString> errors;
  bool confirmAnswer = true;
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

  TempFolder driveC;
  TempFolder driveD;
  TempFolder work;
  TestPlatform platform;
  ScriptedDialogs* dialogs = nullptr;  // owned by the window

 private:
  std::unique_ptr<TDriftmark> window_;
};

}  // namespace driftmark::testing
