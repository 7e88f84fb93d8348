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
  DriveBox = MakeEditableCombo(this, 8, 8, 49, 21);
  SnapFileName = MakeEditableCombo(this, 72, 8, 313, 21);
  SnapInfo = new QLabel(QStringLiteral("Snapshot Information"), this);
  // Right-aligned at the form's right edge (385) and free to grow leftwards, as a label that
  // sizes itself to its text would: the desktop's fonts are wider than the form's own.
  SnapInfo->setGeometry(72, 36, 313, 13);
  SnapInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setGeometry(8, 56, 377, 20);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  TakeSnap = MakeButton(this, "&Take Snapshot", 8, 96, 121, 21);
  LoadSnap = MakeButton(this, "&Load Snapshot", 264, 96, 121, 20);
  GroupBox1 = new QGroupBox(QStringLiteral("Options"), this);
  GroupBox1->setGeometry(136, 91, 121, 121);
  NewCheck = MakeCheck(GroupBox1, "New Files", 16, 24, 97, 17);
  ModCheck = MakeCheck(GroupBox1, "Modified Files", 16, 56, 97, 17);
  // As wide as its neighbours, so that the desktop's wider font does not cut its caption.
  DelCheck = MakeCheck(GroupBox1, "Deleted Files", 16, 88, 97, 17);
  ViewSnap = MakeButton(this, "&View Snapshot", 8, 128, 121, 20);
  DeleteSnap = MakeButton(this, "&Delete Snapshot", 264, 128, 121, 20);
  FindChanges = MakeButton(this, "&Find Changes", 8, 160, 121, 20);
  RenameSnap = MakeButton(this, "&Rename Snapshot", 264, 160, 121, 20);
  ViewReports = MakeButton(this, "&Show Reports", 8, 192, 121, 20);
  Help = MakeButton(this, "&Help", 264, 192, 121, 20);
  StopSnap = MakeButton(this, "St&op", 8, 224, 377, 25);
  StopSnap->hide();
  MyInfo = new QLabel(QStringLiteral("Driftmark 1.01 - Freeware - the Driftmark project"), this);
  MyInfo->setGeometry(56, 230, 282, 13);
  MyInfo->setAlignment(Qt::AlignCenter);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
  ShellListView1 = new ReportsPanel(this, platform_, *dialogs_);
  ShellListView1->setGeometry(8, 262, 377, 105);
  ShellListView1->hide();
  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(0, 0, 1, 1);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->viewport()->installEventFilter(this);
  Memo1->hide();
}

void TDriftmark::SetTabOrder() {
  QWidget* order[] = {DriveBox, SnapFileName, TakeSnap,   ViewSnap,       FindChanges, ViewReports,
                      NewCheck, ModCheck,     DelCheck,   LoadSnap,       DeleteSnap,  RenameSnap,
                      Help,     StopSnap,     ShellListView1, Memo1};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TDriftmark::ConnectHandlers() {
  // Both a pick from the list and typing in the box count as a change, as the user made it.
  connect(DriveBox, &QComboBox::activated, this, [this] { DriveBoxChange(); });
  connect(DriveBox->lineEdit(), &QLineEdit::textEdited, this, [this] { DriveBoxChange(); });
  connect(SnapFileName, &QComboBox::activated, this, [this] { SnapFileNameChange(); });
  connect(SnapFileName->lineEdit(), &QLineEdit::textEdited, this, [this] { SnapFileNameChange(); });
  connect(TakeSnap, &QPushButton::clicked, this, [this] { TakeSnapClick(); });
  connect(FindChanges, &QPushButton::clicked, this, [this] { FindChangesClick(); });
  connect(ViewSnap, &QPushButton::clicked, this, [this] { ViewSnapClick(); });
  connect(DeleteSnap, &QPushButton::clicked, this, [this] { DeleteSnapClick(); });
  connect(RenameSnap, &QPushButton::clicked, this, [this] { RenameSnapClick(); });
  connect(LoadSnap, &QPushButton::clicked, this, [this] { LoadSnapClick(); });
  connect(ViewReports, &QPushButton::clicked, this, [this] { ViewReportsClick(); });
  connect(Help, &QPushButton::clicked, this, [this] { HelpClick(); });
  connect(StopSnap, &QPushButton::clicked, this, [this] { StopSnapClick(); });
}

void TDriftmark::FormCreate() {
  InitialFormHeight = height();
  LastScan = 0;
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
  ShellListView1->SetRoot(QString::fromUtf8(platform_.HostPath(ReportDir).value_or(std::string()).c_str()));
  SetApplicationTitle(QStringLiteral("Driftmark"));
  Memo1->setGeometry(0, 0, width(), height());
  Memo1->setPlainText(HelpTextLines().join(QLatin1Char('\n')));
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
    DriveBox->addItem(root);
    DriveBox->setItemData(DriveBox->count() - 1,
                          QString::fromStdString(drive.mountPoint + " (" + drive.fileSystem + ")"), Qt::ToolTipRole);
  }
  // Adding the first item selects it; the text is the first fixed drive, or stays "---".
  DriveBox->setEditText(chosen ? QString::fromStdString(DrivePath) : QStringLiteral("---"));
}

QString TDriftmark::StatusText() const { return StatusBar1->currentMessage(); }

void TDriftmark::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (LastScan == 1) ShowStatus(FinishedScanningText(DrivePath, SnapshotFolderCount, SnapshotFileCount));
  if (LastScan == 2) ShowStatus(FinishedScanningText(DrivePath));
  if (StopRequestedFlag) ShowStatus(AbortedScanningText(DrivePath));
}

void TDriftmark::closeEvent(QCloseEvent* event) {
  // A running scan sees this at its next poll and finishes as cancelled.
  StopRequestedFlag = true;
  event->accept();
}

void TDriftmark::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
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
      if (watched == Memo1->viewport()) {
        Memo1Click();
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TDriftmark::EnterBusyState() {
  for (QPushButton* button : {TakeSnap, ViewSnap, DeleteSnap, FindChanges, RenameSnap, LoadSnap, ViewReports, Help})
    button->setEnabled(false);
  StopSnap->show();
}

void TDriftmark::LeaveBusyState() {
  StopSnap->hide();
  for (QPushButton* button : {TakeSnap, ViewSnap, DeleteSnap, FindChanges, RenameSnap, LoadSnap, ViewReports, Help})
    button->setEnabled(true);
}

void TDriftmark::StopSnapClick() { StopRequestedFlag = true; }

void TDriftmark::ShowStatus(const std::string& text) { StatusBar1->showMessage(QString::fromUtf8(text.c_str())); }

void TDriftmark::SetProgressRange(int minimum, int maximum) { ProgressBar1->setRange(minimum, maximum); }

void TDriftmark::SetProgressPosition(int position) {
  // The bar ignores a value outside its range; the scans keep theirs inside it.
  ProgressBar1->setValue(std::clamp(position, ProgressBar1->minimum(), ProgressBar1->maximum()));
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
