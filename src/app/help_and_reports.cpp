// The help text over the window, and the reports panel below the buttons.
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "app/reports_panel.h"

namespace driftmark {

// The toggles ask isHidden(), the controls' own state: isVisible() is false for every control
// while the window itself is not shown.

void TDriftmark::HelpClick() {
  memo1_->show();
  memo1_->raise();
  memo1_->setFocus();  // so that the keys scroll the help
  setWindowTitle(QStringLiteral("Driftmark (Click to return to menu)"));
}

void TDriftmark::Memo1Click() {
  memo1_->setHidden(!memo1_->isHidden());
  setWindowTitle(QStringLiteral("Driftmark"));
}

void TDriftmark::ViewReportsClick() {
  shellListView1_->setHidden(!shellListView1_->isHidden());
  if (!shellListView1_->isHidden()) {
    viewReports_->setText(QStringLiteral("Hide Report&s"));
    SetClientHeight(height() + shellListView1_->height() + 12);
  } else {
    viewReports_->setText(QStringLiteral("&Show Reports"));
    SetClientHeight(InitialFormHeight);
  }
  memo1_->setGeometry(0, 0, width(), height());
}

}  // namespace driftmark
