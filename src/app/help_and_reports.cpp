// The help text over the window, and the reports panel below the buttons.
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "app/reports_panel.h"

namespace driftmark {

// The toggles ask isHidden(), the controls' own state: isVisible() is false for every control
// while the window itself is not shown.

void TDriftmark::HelpClick() {
  Memo1->show();
  Memo1->raise();
  Memo1->setFocus();  // so that the keys scroll the help
  setWindowTitle(QStringLiteral("Driftmark (Click to return to menu)"));
}

void TDriftmark::Memo1Click() {
  Memo1->setHidden(!Memo1->isHidden());
  setWindowTitle(QStringLiteral("Driftmark"));
}

void TDriftmark::ViewReportsClick() {
  ShellListView1->setHidden(!ShellListView1->isHidden());
  if (!ShellListView1->isHidden()) {
    ViewReports->setText(QStringLiteral("Hide Report&s"));
    SetClientHeight(height() + ShellListView1->height() + 12);
  } else {
    ViewReports->setText(QStringLiteral("&Show Reports"));
    SetClientHeight(InitialFormHeight);
  }
  Memo1->setGeometry(0, 0, width(), height());
}

}  // namespace driftmark
