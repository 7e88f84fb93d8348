#pragma once

#include <QDialog>
#include <functional>

#include "snapshot/deep_record.h"
#include "snapshot/ignore_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace driftmark {

// The small dialog "Ignore Rules and Deep Record of D:\": the drive's saved rules listed, one
// added from the line below the list (Enter, or Add), the chosen ones removed (Delete, or
// Remove). A pattern that is none is refused at once, with the reason shown under the line
// until the line is mended or emptied. Save hands the rules to save, which says why they could
// not be saved (empty when they were); the dialog stays open then, so that nothing typed is
// lost. Below the rules, two boxes say what the drive's snapshots record beside them: a deep
// record, and in it a digest of each file's bytes, SHA-256 or XXH3-128 as the command line's
// --digest offers them; last, the public key file whose signature Find Changes demands of the
// drive's snapshots.
class RulesDialog : public QDialog {
 public:
  using Save = std::function<QString(const IgnoreRules&, const DeepRequest&, const QString& keyPath)>;

  RulesDialog(QWidget* parent, const QString& drivePath, const IgnoreRules& rules, const QString& keyPath,
              const DeepRequest& deep, const QString& dataFolderNote, Save save);

  IgnoreRules Rules() const;
  DeepRequest Deep() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddTyped();
  void RemoveChosen();
  void SaveAndClose();

  QListWidget* list_ = nullptr;
  QLineEdit* pattern_ = nullptr;
  QLabel* problem_ = nullptr;
  QCheckBox* deep_ = nullptr;
  QCheckBox* contents_ = nullptr;
  QComboBox* digest_ = nullptr;  // SHA-256 first, chosen where none was saved
  QLineEdit* key_ = nullptr;
  Save save_;
  bool refusalShown_ = false;  // the problem shown is the typed pattern's
};

}  // namespace driftmark
