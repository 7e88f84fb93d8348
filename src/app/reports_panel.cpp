#include "app/reports_panel.h"

#include <QFileSystemModel>

namespace driftmark {

ReportsPanel::ReportsPanel(QWidget* parent) : QListView(parent), model_(new QFileSystemModel(this)) {
  model_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  setModel(model_);
  setViewMode(QListView::ListMode);
}

void ReportsPanel::SetRoot(const QString& hostFolder) {
  setRootIndex(model_->setRootPath(hostFolder));
}

}  // namespace driftmark
