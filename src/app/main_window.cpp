#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "app/help_text.h"
#include "app/reports_panel.h"
#include "platform/io_error.h"
#include "platform/program_path.h"
#include "scan/status_texts.h"

namespace driftmark {
namespace {

constexpr int kClientWidth = 394;
constexpr int kClientHeight = 285;
constexpr int kStatusBarHeight = 25;

// A control under the name the form gives it, by which it can be found.
template <typename Control>
Control* Named(Control* control, const char* name) {
  control->setObjectName(QLatin1String(name));
  return control;
}

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width, int height) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setGeometry(left, top, width, height);
  return button;
}

QComboBox* MakeEditableCombo(QWidget* parent, int left, int top, int width, int height) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setGeometry(left, top, width, height);
  box->setEditText(QStringLiteral("---"));
  return box;
}

QCheckBox* MakeCheck(QWidget* parent, const char* caption, int left, int top, int width, int height) {
  auto* check = new QCheckBox(QString::fromUtf8(caption), parent);
  check->setGeometry(left, top, width, height);
  check->setChecked(true);
  return check;
}

}  // namespace

TDriftmark::TDriftmark(Platform& platform, std::unique_ptr<Dialogs> dialogs)
    : QWidget(nullptr,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      platform_(platform),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<DesktopDialogs>()) {
  setWindowTitle(QStringLiteral("Driftmark"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  move(248, 140);
  setFixedSize(kClientWidth, kClientHeight);
  CreateControls();
  SetTabOrder();
  ConnectHandlers();
  qApp->installEventFilter(this);
  FormCreate();
}

TDriftmark::~TDriftmark() { qApp->removeEventFilter(this); }

void TDriftmark::CreateControls() {
  driveBox_ = Named(MakeEditableCombo(this, 8, 8, 49, 21), "DriveBox");
  snapFileName_ = Named(MakeEditableCombo(this, 72, 8, 313, 21), "SnapFileName");
  snapInfo_ = Named(new QLabel(QStringLiteral("Snapshot Information"), this), "SnapInfo");
  // Right-aligned at the form's right edge (385) and free to grow leftwards, as a label that
  // sizes itself to its text would: the desktop's fonts are wider than the form's own.
  snapInfo_->setGeometry(72, 36, 313, 13);
  snapInfo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progressBar1_ = Named(new QProgressBar(this), "ProgressBar1");
  progressBar1_->setGeometry(8, 56, 377, 20);
  progressBar1_->setRange(0, 100);
  progressBar1_->setValue(0);
  progressBar1_->setTextVisible(false);
  takeSnap_ = Named(MakeButton(this, "&Take Snapshot", 8, 96, 121, 21), "TakeSnap");
  loadSnap_ = Named(MakeButton(this, "&Load Snapshot", 264, 96, 121, 20), "LoadSnap");
  groupBox1_ = Named(new QGroupBox(QStringLiteral("Options"), this), "GroupBox1");
  groupBox1_->setGeometry(136, 91, 121, 121);
  newCheck_ = Named(MakeCheck(groupBox1_, "New Files", 16, 24, 97, 17), "NewCheck");
  modCheck_ = Named(MakeCheck(groupBox1_, "Modified Files", 16, 56, 97, 17), "ModCheck");
  // As wide as its neighbours, so that the desktop's wider font does not cut its caption.
  delCheck_ = Named(MakeCheck(groupBox1_, "Deleted Files", 16, 88, 97, 17), "DelCheck");
  viewSnap_ = Named(MakeButton(this, "&View Snapshot", 8, 128, 121, 20), "ViewSnap");
  deleteSnap_ = Named(MakeButton(this, "&Delete Snapshot", 264, 128, 121, 20), "DeleteSnap");
  findChanges_ = Named(MakeButton(this, "&Find Changes", 8, 160, 121, 20), "FindChanges");
  renameSnap_ = Named(MakeButton(this, "&Rename Snapshot", 264, 160, 121, 20), "RenameSnap");
  viewReports_ = Named(MakeButton(this, "&Show Reports", 8, 192, 121, 20), "ViewReports");
  help_ = Named(MakeButton(this, "&Help", 264, 192, 121, 20), "Help");
  stopSnap_ = Named(MakeButton(this, "St&op", 8, 224, 377, 25), "StopSnap");
  stopSnap_->hide();
  myInfo_ = Named(new QLabel(QStringLiteral("Driftmark 1.01 - Freeware - the Driftmark project"), this), "MyInfo");
  myInfo_->setGeometry(56, 230, 282, 13);
  myInfo_->setAlignment(Qt::AlignCenter);
  statusBar1_ = Named(new QStatusBar(this), "StatusBar1");
  statusBar1_->setSizeGripEnabled(false);
  statusBar1_->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
  shellListView1_ = Named(new ReportsPanel(this, platform_, *dialogs_), "ShellListView1");
  shellListView1_->setGeometry(8, 262, 377, 105);
  shellListView1_->hide();
  memo1_ = Named(new QPlainTextEdit(this), "Memo1");
  memo1_->setGeometry(0, 0, 1, 1);
  memo1_->setReadOnly(true);
  memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo1_->viewport()->installEventFilter(this);
  memo1_->hide();
}

void TDriftmark::SetTabOrder() {
  QWidget* order[] = {driveBox_, snapFileName_, takeSnap_,  viewSnap_,       findChanges_, viewReports_,
                      newCheck_, modCheck_,     delCheck_,  loadSnap_,       deleteSnap_,  renameSnap_,
                      help_,     stopSnap_,     shellListView1_, memo1_};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TDriftmark::ConnectHandlers() {
  // Both a pick from the list and typing in the box count as a change, as the user made it.
  connect(driveBox_, &QComboBox::activated, this, [this] { DriveBoxChange(); });
  connect(driveBox_->lineEdit(), &QLineEdit::textEdited, this, [this] { DriveBoxChange(); });
  connect(snapFileName_, &QComboBox::activated, this, [this] { SnapFileNameChange(); });
  connect(snapFileName_->lineEdit(), &QLineEdit::textEdited, this, [this] { SnapFileNameChange(); });
  connect(takeSnap_, &QPushButton::clicked, this, [this] { TakeSnapClick(); });
  connect(findChanges_, &QPushButton::clicked, this, [this] { FindChangesClick(); });
  connect(viewSnap_, &QPushButton::clicked, this, [this] { ViewSnapClick(); });
  connect(deleteSnap_, &QPushButton::clicked, this, [this] { DeleteSnapClick(); });
  connect(renameSnap_, &QPushButton::clicked, this, [this] { RenameSnapClick(); });
  connect(loadSnap_, &QPushButton::clicked, this, [this] { LoadSnapClick(); });
  connect(viewReports_, &QPushButton::clicked, this, [this] { ViewReportsClick(); });
  connect(help_, &QPushButton::clicked, this, [this] { HelpClick(); });
  connect(stopSnap_, &QPushButton::clicked, this, [this] { StopSnapClick(); });
}

void TDriftmark::FormCreate() {
  InitialFormHeight = height();
  LastScan = LastScanKind::kNone;
  CurrentSnapshotPath.clear();
  StopRequestedFlag = false;
  try {
    platform_.SetCurrentDirectory(platform_.WorkingFolder());
  } catch (const std::exception& error) {
    ReportError(error);
  }
  std::string folder = WithTrailingSeparator(platform_.CurrentDirectory());
  SnapshotDir = folder + "Snapshots\\";
  ReportDir = folder + "Reports\\";
  try {
    // A folder that cannot be made is reported here, where it happens.
    for (const std::string* dir : {&SnapshotDir, &ReportDir})
      if (!platform_.DirectoryExists(*dir)) platform_.CreateDirectory(*dir);
  } catch (const std::exception& error) {
    ReportError(error);
  }
  // What a killed program left unfinished under hidden names goes at the next start.
  for (const std::string* dir : {&SnapshotDir, &ReportDir}) platform_.RemoveUnfinishedFiles(*dir);
  shellListView1_->SetRoot(QString::fromUtf8(platform_.HostPath(ReportDir).value_or(std::string()).c_str()));
  SetApplicationTitle(QStringLiteral("Driftmark"));
  memo1_->setGeometry(0, 0, width(), height());
  memo1_->setPlainText(HelpTextLines().join(QLatin1Char('\n')));
  FillDriveBox();
  DriveBoxChange();
}

void TDriftmark::FillDriveBox() {
  bool chosen = false;
  for (const Drive& drive : platform_.Drives()) {
    QString root = QString::fromStdString(drive.Root());
    if (!chosen && drive.kind == DriveKind::kFixed) {
      chosen = true;
      DrivePath = drive.Root();
    }
    driveBox_->addItem(root);
    driveBox_->setItemData(driveBox_->count() - 1,
                          QString::fromStdString(drive.mountPoint + " (" + drive.fileSystem + ")"), Qt::ToolTipRole);
  }
  // Adding the first item selects it; the text is the first fixed drive, or stays "---".
  driveBox_->setEditText(chosen ? QString::fromStdString(DrivePath) : QStringLiteral("---"));
}

QString TDriftmark::StatusText() const { return statusBar1_->currentMessage(); }

void TDriftmark::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (LastScan == LastScanKind::kSnapshot)
    ShowStatus(FinishedScanningText(DrivePath, SnapshotFolderCount, SnapshotFileCount, SnapshotUnreadFolderCount));
  if (LastScan == LastScanKind::kFindChanges) ShowStatus(FinishedScanningText(DrivePath));
  if (StopRequestedFlag) ShowStatus(AbortedScanningText(DrivePath));
}

void TDriftmark::closeEvent(QCloseEvent* event) {
  // A running scan sees this at its next poll and finishes as cancelled.
  StopRequestedFlag = true;
  event->accept();
}

void TDriftmark::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  statusBar1_->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

bool TDriftmark::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) escapeDown_ = event->type() == QEvent::KeyPress;
      break;
    }
    case QEvent::ApplicationDeactivate:
      // A release that happens elsewhere never reaches us: forget the key rather than cancel every scan.
      escapeDown_ = false;
      break;
    case QEvent::MouseButtonPress:
      if (watched == memo1_->viewport()) {
        Memo1Click();
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

std::array<QPushButton*, 8> TDriftmark::ActionButtons() const {
  return {takeSnap_, viewSnap_, deleteSnap_, findChanges_, renameSnap_, loadSnap_, viewReports_, help_};
}

void TDriftmark::EnterBusyState() {
  for (QPushButton* button : ActionButtons()) button->setEnabled(false);
  stopSnap_->show();
}

void TDriftmark::LeaveBusyState() {
  stopSnap_->hide();
  for (QPushButton* button : ActionButtons()) button->setEnabled(true);
}

void TDriftmark::StopSnapClick() { StopRequestedFlag = true; }

void TDriftmark::ShowStatus(const std::string& text) { statusBar1_->showMessage(QString::fromUtf8(text.c_str())); }

void TDriftmark::SetProgressRange(int minimum, int maximum) { progressBar1_->setRange(minimum, maximum); }

void TDriftmark::SetProgressPosition(int position) {
  // The bar ignores a value outside its range; the scans keep theirs inside it.
  progressBar1_->setValue(std::clamp(position, progressBar1_->minimum(), progressBar1_->maximum()));
}

void TDriftmark::ShowProgressCaption(int percent) {
  QString caption = QStringLiteral("Driftmark [%1%]").arg(percent);
  setWindowTitle(caption);
  SetApplicationTitle(caption);
}

void TDriftmark::ResetCaption() {
  setWindowTitle(QStringLiteral("Driftmark"));
  SetApplicationTitle(QStringLiteral("Driftmark"));
}

void TDriftmark::ResetApplicationTitle() { SetApplicationTitle(QStringLiteral("Driftmark")); }

void TDriftmark::SetApplicationTitle(const QString& title) {
  applicationTitle_ = title;
  setWindowIconText(title);  // what a taskbar shows for the window
}

void TDriftmark::PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TDriftmark::SetClientHeight(int height) {
  setFixedSize(width(), height);
}

void TDriftmark::ReportError(const std::exception& error) {
  dialogs_->ShowError(this, QString::fromUtf8(error.what()));
}

}  // namespace driftmark
