#pragma once

#include <QDialog>

class QFileInfo;

namespace driftmark {

// An entry's name, kind, folder, size and dates, as the reports panel shows them on Alt+Enter.
// Each value is a label named after its field ("name", "type", "location", "size", "created",
// "modified", "accessed").
class PropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  PropertiesDialog(const QFileInfo& entry, QWidget* parent);
};

}  // namespace driftmark
