// The help text over the window, and the reports panel below the buttons.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include "app/main_window.h"
#include "app/reports_panel.h"

namespace driftmark {

// The toggles ask isHidden(), the controls' own state: isVisible() is false for every control
// while the window itself is not shown.

void TDriftmark::HelpClick() {
  ShowHelp(true);
  setWindowTitle(QStringLiteral("Driftmark (Click to return to menu)"));
}

void TDriftmark::Memo1Click() {
  ShowHelp(memo1_->isHidden());
  setWindowTitle(QStringLiteral("Driftmark"));
}

// The form beneath the help is disabled meanwhile: its buttons then take neither the focus
// nor their keys, which would act unseen (Alt+D would delete a snapshot).
void TDriftmark::ShowHelp(bool shown) {
  bool helpHadFocus = memo1_->hasFocus();
  form_->setEnabled(!shown);
  helpClosingKeys_->setEnabled(shown);
  memo1_->setHidden(!shown);
  if (shown) {
    memo1_->raise();
    memo1_->setFocus();  // so that the keys scroll the help
  } else if (helpHadFocus) {
    help_->setFocus();
  }
}

void TDriftmark::ViewReportsClick() {
  shellListView1_->setHidden(!shellListView1_->isHidden());
  if (!shellListView1_->isHidden()) {
    viewReports_->setText(QStringLiteral("Hide Report&s"));
    int panelHeight = ReportsPanelHeight();
    shellListView1_->resize(shellListView1_->width(), panelHeight);
    SetClientHeight(height() + panelHeight + 12);
    KeepOnScreen();
  } else {
    viewReports_->setText(QStringLiteral("&Show Reports"));
    SetClientHeight(InitialFormHeight);
  }
  memo1_->setGeometry(0, 0, width(), height());
}

}  // namespace driftmark
