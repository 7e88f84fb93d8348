// The help text over the window, and the reports panel below the buttons.
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "app/reports_panel.h"

namespace driftmark {

void TDriftmark::HelpClick() {
  Memo1->show();
  Memo1->raise();
  setWindowTitle(QStringLiteral("Driftmark (Click to return to menu)"));
}

void TDriftmark::Memo1Click() {
  Memo1->setVisible(!Memo1->isVisible());
  setWindowTitle(QStringLiteral("Driftmark"));
}

void TDriftmark::ViewReportsClick() {
  ShellListView1->setVisible(!ShellListView1->isVisible());
  if (ShellListView1->isVisible()) {
    ViewReports->setText(QStringLiteral("Hide Report&s"));
    SetClientHeight(height() + ShellListView1->height() + 12);
  } else {
    ViewReports->setText(QStringLiteral("&Show Reports"));
    SetClientHeight(InitialFormHeight);
  }
  Memo1->setGeometry(0, 0, width(), height());
}

}  // namespace driftmark
