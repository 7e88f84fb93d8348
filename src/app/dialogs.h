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
  // The open dialog for a snapshot, starting in startFolder; null when cancelled.
  virtual std::optional<QString> ChooseSnapshotToOpen(QWidget* parent, const QString& startFolder) = 0;
  // The save dialog for a snapshot's new name (no overwrite prompt); null when cancelled.
  virtual std::optional<QString> ChooseSnapshotName(QWidget* parent) = 0;
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  virtual bool Confirm(QWidget* parent, const QString& question) = 0;
};

// The desktop's own dialogs and message boxes, titled "Driftmark".
class DesktopDialogs : public Dialogs {
 public:
  std::optional<QString> ChooseSnapshotToOpen(QWidget* parent, const QString& startFolder) override;
  std::optional<QString> ChooseSnapshotName(QWidget* parent) override;
  void ShowError(QWidget* parent, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& question) override;
};

}  // namespace driftmark
