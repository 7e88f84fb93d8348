#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStatusBar>
#include <algorithm>
#include <utility>

#include "app/help_text.h"
#include "app/reports_panel.h"
#include "app/status_line.h"
#include "platform/io_error.h"
#include "platform/program_path.h"
#include "platform/version.h"
#include "report/working_folders.h"
#include "scan/status_texts.h"

namespace driftmark {
namespace {

constexpr int kClientWidth = 394;
constexpr int kClientHeight = 285;
constexpr int kStatusBarHeight = 25;
constexpr int kReportsPanelHeight = 105;
// Room for the panel's header and two rows, where the screen leaves less than its height.
constexpr int kSmallestReportsPanelHeight = 56;

// Where a span of a length that starts at start comes to lie within an area: moved as little
// as it takes, and at the area's start when it is longer.
int PlacedWithin(int start, int length, int areaStart, int areaLength) {
  return std::clamp(start, areaStart, std::max(areaStart, areaStart + areaLength - length));
}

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
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<DesktopDialogs>()),
      opener_(platform, *dialogs_, this) {
  setWindowTitle(QStringLiteral("Driftmark"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  move(248, 140);
  setFixedSize(kClientWidth, kClientHeight);
  KeepOnScreen();
  CreateControls();
  SetTabOrder();
  ConnectHandlers();
  AddShortcuts();
  qApp->installEventFilter(this);
  FormCreate();
}

TDriftmark::~TDriftmark() {
  qApp->removeEventFilter(this);
  // The controls outlive the members that their handlers use, and one that loses the focus as
  // it goes would run its handler: a drive typed in the box counts as picked then.
  for (QObject* control : form_->findChildren<QObject*>()) control->disconnect(this);
}

void TDriftmark::CreateControls() {
  form_ = new QWidget(this);
  form_->setGeometry(0, 0, kClientWidth, kClientHeight);
  driveBox_ = Named(MakeEditableCombo(form_, 8, 8, 49, 21), "DriveBox");
  snapFileName_ = Named(MakeEditableCombo(form_, 72, 8, 313, 21), "SnapFileName");
  snapInfo_ = Named(new QLabel(QStringLiteral("Snapshot Information"), form_), "SnapInfo");
  // Right-aligned at the form's right edge (385) and free to grow leftwards, as a label that
  // sizes itself to its text would: the desktop's fonts are wider than the form's own.
  snapInfo_->setGeometry(72, 36, 313, 13);
  snapInfo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progressBar1_ = Named(new QProgressBar(form_), "ProgressBar1");
  progressBar1_->setGeometry(8, 56, 377, 20);
  progressBar1_->setRange(0, 100);
  progressBar1_->setValue(0);
  progressBar1_->setTextVisible(false);
  // Below the bar, clear of the status line, whose texts it would otherwise cut short.
  changesKey_ = Named(new QLabel(QStringLiteral("F4 shows the changes"), form_), "ChangesKey");
  changesKey_->setGeometry(8, 78, 377, 13);
  changesKey_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  changesKey_->hide();
  takeSnap_ = Named(MakeButton(form_, "&Take Snapshot", 8, 96, 121, 21), "TakeSnap");
  loadSnap_ = Named(MakeButton(form_, "&Load Snapshot", 264, 96, 121, 20), "LoadSnap");
  groupBox1_ = Named(new QGroupBox(QStringLiteral("Options"), form_), "GroupBox1");
  groupBox1_->setGeometry(136, 91, 121, 121);
  // Their keys are letters that no button's caption marks.
  newCheck_ = Named(MakeCheck(groupBox1_, "&New Files", 16, 24, 97, 17), "NewCheck");
  modCheck_ = Named(MakeCheck(groupBox1_, "&Modified Files", 16, 56, 97, 17), "ModCheck");
  // As wide as its neighbours, so that the desktop's wider font does not cut its caption.
  delCheck_ = Named(MakeCheck(groupBox1_, "D&eleted Files", 16, 88, 97, 17), "DelCheck");
  viewSnap_ = Named(MakeButton(form_, "&View Snapshot", 8, 128, 121, 20), "ViewSnap");
  deleteSnap_ = Named(MakeButton(form_, "&Delete Snapshot", 264, 128, 121, 20), "DeleteSnap");
  findChanges_ = Named(MakeButton(form_, "&Find Changes", 8, 160, 121, 20), "FindChanges");
  renameSnap_ = Named(MakeButton(form_, "&Rename Snapshot", 264, 160, 121, 20), "RenameSnap");
  viewReports_ = Named(MakeButton(form_, "&Show Reports", 8, 192, 121, 20), "ViewReports");
  help_ = Named(MakeButton(form_, "&Help", 264, 192, 121, 20), "Help");
  myInfo_ = Named(new QLabel(QStringLiteral("Driftmark %1 - Freeware - the Driftmark project").arg(QLatin1String(kProgramVersion)), form_), "MyInfo");
  myInfo_->setGeometry(56, 230, 282, 13);
  myInfo_->setAlignment(Qt::AlignCenter);
  // Made after the credit line, which it lies over: while a scan runs, Stop covers it whole.
  stopSnap_ = Named(MakeButton(form_, "St&op", 8, 224, 377, 25), "StopSnap");
  stopSnap_->hide();
  statusBar1_ = Named(new StatusLine(form_), "StatusBar1");
  statusBar1_->setSizeGripEnabled(false);
  statusBar1_->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
  shellListView1_ = Named(new ReportsPanel(form_, platform_, *dialogs_), "ShellListView1");
  shellListView1_->setGeometry(8, 262, 377, kReportsPanelHeight);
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

void TDriftmark::AddShortcuts() {
  // F1 shows the help, or returns from it.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] {
    if (!memo1_->isHidden())
      Memo1Click();
    else if (help_->isEnabled())
      HelpClick();
  });
  helpClosingKeys_ = new QShortcut(this);
  helpClosingKeys_->setKeys({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  helpClosingKeys_->setEnabled(false);
  connect(helpClosingKeys_, &QShortcut::activated, this, [this] { Memo1Click(); });
  connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, [this] { ShowChangesClick(); });
  // As closing the window does: a running scan finishes as cancelled first.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this, [this] { close(); });
  // The rules are a drive's: a folder typed in the drive box has none of its own.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this), &QShortcut::activated, this, [this] {
    if (!busy_ && DriveBoxNamesADrive()) IgnoreRulesClick();
  });
}

void TDriftmark::FormCreate() {
  InitialFormHeight = height();
  LastScan = LastScanKind::kNone;
  CurrentSnapshotPath.clear();
  StopRequestedFlag = false;
  // Watched before the drives are first listed, so that no change in between goes unseen.
  WatchMounts();
  std::string workingFolder = platform_.WorkingFolder();
  try {
    platform_.SetCurrentDirectory(workingFolder);
  } catch (const std::exception& error) {
    ReportError(error, workingFolder);
  }
  WorkingFolders folders = WorkingFoldersIn(platform_.CurrentDirectory());
  SnapshotDir = folders.snapshotDir;
  ReportDir = folders.reportDir;
  try {
    // A folder that cannot be made is reported here, where it happens.
    for (const std::string* dir : {&SnapshotDir, &ReportDir})
      if (!platform_.DirectoryExists(*dir)) platform_.CreateDirectory(*dir);
  } catch (const std::exception& error) {
    ReportError(error);
  }
  // What a killed program left unfinished under hidden names goes at the next start.
  for (const std::string* dir : {&SnapshotDir, &ReportDir}) platform_.RemoveUnfinishedFiles(*dir);
  shellListView1_->SetRoot(HostPathText(ReportDir));
  SetApplicationTitle(QStringLiteral("Driftmark"));
  memo1_->setGeometry(0, 0, width(), height());
  memo1_->setPlainText(HelpTextLines(HostPathText(SnapshotDir), HostPathText(ReportDir)).join(QLatin1Char('\n')));
  FillDriveBox();
  SelectStartDrive();
  ShowDriveLettersProblem();
  DriveBoxChange();
  MoveMisplacedRulesFiles();
}

void TDriftmark::FillDriveBox() {
  driveBox_->clear();
  for (const Drive& drive : platform_.Drives()) {
    driveBox_->addItem(QString::fromStdString(drive.Root()));
    driveBox_->setItemData(driveBox_->count() - 1,
                          QString::fromStdString(drive.mountPoint + " (" + drive.fileSystem + ")"), Qt::ToolTipRole);
  }
}

void TDriftmark::SelectStartDrive() {
  std::vector<Drive> drives = platform_.Drives();
  auto fixed = std::find_if(drives.begin(), drives.end(), [](const Drive& d) { return d.kind == DriveKind::kFixed; });
  if (fixed != drives.end()) DrivePath = fixed->Root();
  // Adding the first item selects it; the text is the first fixed drive, or stays "---".
  driveBox_->setEditText(fixed != drives.end() ? QString::fromStdString(DrivePath) : QStringLiteral("---"));
}

QString TDriftmark::StatusText() const { return statusBar1_->currentMessage(); }

void TDriftmark::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!note_.isEmpty()) return;
  const std::string& drive = ScannedDrivePath.empty() ? DrivePath : ScannedDrivePath;
  if (LastScan == LastScanKind::kSnapshot)
    ShowStatus(FinishedScanningText(drive, {.folders = SnapshotFolderCount,
                                       .files = SnapshotFileCount,
                                       .unreadFolders = SnapshotUnreadFolderCount}));
  if (LastScan == LastScanKind::kFindChanges) ShowStatus(FinishedScanningText(drive) + changesFound_);
  if (StopRequestedFlag) ShowStatus(AbortedScanningText(drive));
}

void TDriftmark::closeEvent(QCloseEvent* event) {
  // A running scan sees this at its next poll and finishes as cancelled.
  StopRequestedFlag = true;
  event->accept();
}

void TDriftmark::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  form_->setGeometry(rect());
  statusBar1_->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

void TDriftmark::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Now the frame that the desktop adds is known, or nearer to it.
  if (!event->spontaneous()) KeepOnScreen();
}

bool TDriftmark::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Escape || key->isAutoRepeat()) break;
      escapeDown_ = event->type() == QEvent::KeyPress;
      if (busy_ && escapeDown_) escapePressedWhileBusy_ = true;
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
  busy_ = true;
  escapePressedWhileBusy_ = false;
  note_.clear();
  ForgetShownChanges();
  for (QPushButton* button : ActionButtons()) button->setEnabled(false);
  stopSnap_->show();
}

void TDriftmark::LeaveBusyState() {
  stopSnap_->hide();
  for (QPushButton* button : ActionButtons()) button->setEnabled(true);
  busy_ = false;
  escapePressedWhileBusy_ = false;
  if (std::exchange(mountsChangedWhileBusy_, false)) RefreshDriveBox();
}

void TDriftmark::StopSnapClick() { StopRequestedFlag = true; }

void TDriftmark::ShowStatus(const std::string& text) { statusBar1_->showMessage(QString::fromUtf8(text.c_str())); }

void TDriftmark::ShowNote(const QString& text) {
  ForgetShownChanges();
  note_ = text;
  statusBar1_->showMessage(text);
}

void TDriftmark::ForgetShownChanges() {
  changesReport_.clear();
  changesKey_->hide();
}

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

// At a large scale the form's place, or its size with the reports shown, may not fit the
// screen: it stays where it is as long as it does.
void TDriftmark::KeepOnScreen() {
  QRect available = screen()->availableGeometry();
  QRect frame = frameGeometry();
  QPoint place(PlacedWithin(frame.left(), frame.width(), available.left(), available.width()),
               PlacedWithin(frame.top(), frame.height(), available.top(), available.height()));
  if (place != frame.topLeft()) move(place);
}

QString TDriftmark::HostPathText(const std::string& path) const {
  return QFile::decodeName(platform_.HostPath(path).value_or(std::string()).c_str());
}

int TDriftmark::ReportsPanelHeight() const {
  int frameHeight = frameGeometry().height() - height();
  int room = screen()->availableGeometry().height() - frameHeight - height() - 12;
  return std::clamp(room, kSmallestReportsPanelHeight, kReportsPanelHeight);
}

void TDriftmark::ReportError(const std::exception& error, const std::string& ownFile) {
  std::string text = error.what();
  const auto* failed = dynamic_cast<const IoError*>(&error);
  if (failed && IsOwnFile(failed->Path(), ownFile))
    if (std::optional<std::string> host = platform_.HostPath(failed->Path())) text = *host + ": " + failed->Reason();
  dialogs_->ShowError(this, QFile::decodeName(text.c_str()));
}

bool TDriftmark::IsOwnFile(const std::string& path, const std::string& ownFile) const {
  if (path == ownFile) return true;
  try {
    if (path.starts_with(platform_.WorkingFolder())) return true;  // its rules and settings
  } catch (const IoError&) {
    // no data folder: none of its files can have failed
  }
  for (const std::string* folder : {&SnapshotDir, &ReportDir})
    if (!folder->empty() && (path.starts_with(*folder) || path == WithoutTrailingSeparator(*folder))) return true;
  return false;
}

}  // namespace driftmark
