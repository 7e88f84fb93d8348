// The drive box following the machine's mounts as they come and go.
#include <QComboBox>
#include <QSocketNotifier>

#include "app/main_window.h"

namespace driftmark {

void TDriftmark::WatchMounts() {
  mountWatch_ = platform_.WatchMounts();
  if (!mountWatch_) return;
  mountNotifier_ = std::make_unique<QSocketNotifier>(mountWatch_->Descriptor(), QSocketNotifier::Read);
  connect(mountNotifier_.get(), &QSocketNotifier::activated, this, [this] { MountsChanged(); });
}

void TDriftmark::MountsChanged() {
  if (!mountWatch_->Drain()) return;
  // A running scan keeps the drives it started with; the list follows when it ends.
  if (busy_) {
    mountsChangedWhileBusy_ = true;
    return;
  }
  RefreshDriveBox();
}

void TDriftmark::RefreshDriveBox() {
  QString selected = driveBox_->currentText();
  bool wasListed = driveBox_->findText(selected) >= 0;
  platform_.RefreshDrives();
  FillDriveBox();
  ShowDriveLettersProblem();
  // A text that named no drive is left as typed.
  if (!wasListed || driveBox_->findText(selected) >= 0) {
    driveBox_->setEditText(selected);
    return;
  }
  SelectStartDrive();
  DriveBoxChange();
}

// Each told once while it lasts: the letter table's failure, and the note of drives that carry
// one UUID, which is no failure.
void TDriftmark::ShowDriveLettersProblem() {
  auto tellOnce = [this](const std::optional<std::string>& text, std::string& shown,
                         void (Dialogs::*show)(QWidget*, const QString&)) {
    if (text && *text != shown) (dialogs_.get()->*show)(this, QString::fromUtf8(text->c_str()));
    shown = text.value_or("");
  };
  tellOnce(platform_.DriveLettersProblem(), shownLettersProblem_, &Dialogs::ShowError);
  tellOnce(platform_.DriveLettersNote(), shownLettersNote_, &Dialogs::ShowHint);
}

}  // namespace driftmark
