#pragma once

#include <QListView>

class QFileSystemModel;

namespace driftmark {

// The Reports folder as a list with the desktop's icons.
class ReportsPanel : public QListView {
  Q_OBJECT

 public:
  explicit ReportsPanel(QWidget* parent);

  void SetRoot(const QString& hostFolder);
  QFileSystemModel* Model() const { return model_; }

 private:
  QFileSystemModel* model_;
};

}  // namespace driftmark
