#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace driftmark {

// The window's modal questions, behind an interface so that the window's tests can answer
// them without a person. Paths are host paths.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The open dialog "Load Snapshot", starting in startFolder; null when cancelled.
  virtual std::optional<QString> ChooseSnapshotToOpen(QWidget* parent, const QString& startFolder) = 0;
  // Where the dialog "Rename Snapshot" starts: in folder, with currentName filled in.
  struct RenameStart {
    QString folder;
    QString currentName;
  };
  // The save dialog "Rename Snapshot" for a snapshot's new name (no overwrite prompt); null
  // when cancelled.
  virtual std::optional<QString> ChooseSnapshotName(QWidget* parent, const RenameStart& start) = 0;
  // A failure: what could not be done, and why (the critical icon).
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // A word that informs and reports no failure: why nothing was done, what to do first, what
  // the drives are (the information icon).
  virtual void ShowHint(QWidget* parent, const QString& text) = 0;
  // The answer that Enter gives: No where the step cannot be undone.
  enum class Answer { kYes, kNo };
  virtual bool Confirm(QWidget* parent, const QString& question, Answer defaultAnswer) = 0;
};

// The desktop's own dialogs and message boxes, titled "Driftmark".
class DesktopDialogs : public Dialogs {
 public:
  std::optional<QString> ChooseSnapshotToOpen(QWidget* parent, const QString& startFolder) override;
  std::optional<QString> ChooseSnapshotName(QWidget* parent, const RenameStart& start) override;
  void ShowError(QWidget* parent, const QString& text) override;
  void ShowHint(QWidget* parent, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& question, Answer defaultAnswer) override;
};

}  // namespace driftmark
