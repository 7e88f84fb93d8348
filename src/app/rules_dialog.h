#pragma once

#include <QDialog>
#include <functional>

#include "snapshot/ignore_rules.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace driftmark {

// The small dialog "Ignore Rules of D:\": the drive's saved rules listed, one added from the
// line below the list (Enter, or Add), the chosen ones removed (Delete, or Remove). A pattern
// that is none is refused at once, with the reason shown under the line. Save hands the
// rules to save, which says why they could not be saved (empty when they were); the dialog
// stays open then, so that nothing typed is lost.
class RulesDialog : public QDialog {
 public:
  using Save = std::function<QString(const IgnoreRules&)>;

  RulesDialog(QWidget* parent, const QString& drivePath, const IgnoreRules& rules, const QString& dataFolderNote,
              Save save);

  IgnoreRules Rules() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddTyped();
  void RemoveChosen();
  void SaveAndClose();

  QListWidget* list_ = nullptr;
  QLineEdit* pattern_ = nullptr;
  QLabel* problem_ = nullptr;
  Save save_;
};

}  // namespace driftmark
