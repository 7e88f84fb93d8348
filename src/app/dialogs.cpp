/*
 * Each question runs as a modal dialog, so a call returns once the user has answered. The file
 * choosers hand back a path or nothing and leave the disk alone; loading or renaming is the
 * caller's work.
 */
#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace driftmark {
namespace {
const QString kSnapshotFilter = QStringLiteral("Snapshots (*.txt);;All Files (*)");
}

std::optional<QString> DesktopDialogs::ChooseSnapshotToOpen(QWidget* parent, const QString& startFolder) {
  QFileDialog dialog(parent, QStringLiteral("Load Snapshot"), startFolder, kSnapshotFilter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Accepting with nothing selected counts as a cancel, which also keeps first() below from being
  // called on an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> DesktopDialogs::ChooseSnapshotName(QWidget* parent, const RenameStart& start) {
  QFileDialog dialog(parent, QStringLiteral("Rename Snapshot"), start.folder, kSnapshotFilter);
  dialog.selectFile(start.currentName);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The suffix is added only to a name that has none: "june" comes back as "june.txt", "june.bak"
  // stays as typed.
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  // An existing name is not asked about: the rename refuses it, saying why.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void DesktopDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("Driftmark"), text);
}

void DesktopDialogs::ShowHint(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Driftmark"), text);
}

bool DesktopDialogs::Confirm(QWidget* parent, const QString& question, Answer defaultAnswer) {
  // The default decides only what Enter gives. Escape picks the No button either way, so
  // dismissing the question never confirms it.
  QMessageBox::StandardButton byDefault = defaultAnswer == Answer::kNo ? QMessageBox::No : QMessageBox::Yes;
  return QMessageBox::question(parent, QStringLiteral("Driftmark"), question, QMessageBox::Yes | QMessageBox::No,
                               byDefault) == QMessageBox::Yes;
}

}  // namespace driftmark
