#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop_opener.h"
#include "app/dialogs.h"
#include "platform/platform.h"
#include "scan/scan_host.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShortcut;
class QSocketNotifier;
class QStatusBar;

namespace driftmark {

class ReportsPanel;
struct FindChangesJob;
struct SnapshotOutcome;

// What the last scan was; a repaint shows its outcome in the status line.
enum class LastScanKind {
  kNone,
  kSnapshot,     // a snapshot walk, with its counts
  kFindChanges,  // a Find Changes pass
};

// The one window. It owns the state that every handler shares, and shows a running scan's
// progress: it is the scans' host.
class TDriftmark : public QWidget, public ScanHost {
  Q_OBJECT

 public:
  // dialogs: null for the desktop's own.
  TDriftmark(Platform& platform, std::unique_ptr<Dialogs> dialogs = nullptr);
  ~TDriftmark() override;

  // State shared by the handlers, alive as long as the window.
  std::string DrivePath;
  // The drive that the running or last scan works on, a copy taken at its start: its texts
  // name it, whatever the drive box shows meanwhile.
  std::string ScannedDrivePath;
  std::string SnapshotDir;
  std::string ReportDir;
  std::string CurrentSnapshotPath;
  std::string ReportFileName;
  bool StopRequestedFlag = false;
  LastScanKind LastScan = LastScanKind::kNone;
  std::int64_t SnapshotFileCount = 0;
  std::int64_t SnapshotFolderCount = 0;
  std::size_t SnapshotUnreadFolderCount = 0;  // folders whose listings failed
  bool WantNew = true;
  bool WantModified = true;
  bool WantDeleted = true;
  int InitialFormHeight = 0;

  // The taskbar text; the window caption is windowTitle().
  const QString& ApplicationTitle() const { return applicationTitle_; }
  QString StatusText() const;

  // Handlers.
  void DriveBoxChange();
  void SnapFileNameChange();
  void TakeSnapClick();
  void FindChangesClick();
  void ViewSnapClick();
  void DeleteSnapClick();
  void RenameSnapClick();
  void LoadSnapClick();
  void ViewReportsClick();
  void HelpClick();
  // F4, after a Find Changes that wrote its report, as the status bar says: the change viewer.
  void ShowChangesClick();
  void Memo1Click();
  void StopSnapClick();
  // Ctrl+I: the dialog of the drive's ignore rules.
  void IgnoreRulesClick();
  // The machine's mounts changed: the drive list follows at once, or after a running scan.
  void MountsChanged();

  // Snapshot selection, shared by the handlers.
  void RefreshSnapshotList();
  // Renames a snapshot and its record; the message to show when it could not, or empty.
  QString MoveSnapshot(const std::string& path, const QString& newHostPath);
  void SelectSnapshotFile(const std::string& path);

  // The busy state: the eight action buttons disabled and Stop shown while a scan runs.
  void EnterBusyState();
  void LeaveBusyState();

  // ScanHost.
  void ShowStatus(const std::string& text) override;
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgressPosition(int position) override;
  void ShowProgressCaption(int percent) override;
  void ResetCaption() override;
  void ResetApplicationTitle() override;
  void PumpEvents() override;
  bool StopRequested() override { return StopRequestedFlag; }
  void SetStopRequested(bool requested) override { StopRequestedFlag = requested; }
  // Fed by the application's key events: held now, or pressed since the running scan began.
  bool EscapeDown() override { return escapeDown_ || escapePressedWhileBusy_; }

 protected:
  void paintEvent(QPaintEvent* event) override;  // FormPaint
  void closeEvent(QCloseEvent* event) override;  // FormCloseQuery
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void ConnectHandlers();
  void AddShortcuts();
  void FormCreate();
  // The drives as items of the drive box, each with its mount point as tooltip.
  void FillDriveBox();
  // As at start: the first fixed drive, or "---" without one.
  void SelectStartDrive();
  void WatchMounts();
  // Lists the drives again, keeping the selection while its drive stays.
  void RefreshDriveBox();
  // Tells a problem with the drives' recorded letters once, not at every refresh while it lasts.
  void ShowDriveLettersProblem();
  // Whether a check of the selected drive passed; if not, says why.
  bool PassesDriveCheck(const std::function<void()>& check);
  // At start: the files of rules and settings that an earlier version saved beside the data
  // folder go into it, said on the status line.
  void MoveMisplacedRulesFiles();
  // Before a scan: whether the selected drive is there as listed and answers; if not, says why.
  bool DriveReadyForScan();
  // Whether the drive box's text is a drive's root as listed, not a folder; if not, says why.
  bool DriveBoxNamesADrive();
  void SetApplicationTitle(const QString& title);
  void SetClientHeight(int height);
  // Moves the window, as little as it takes, into the available area of its screen.
  void KeepOnScreen();
  // A path of the program's as the desktop names it.
  QString HostPathText(const std::string& path) const;
  // The reports panel's height: as the form gives it, or what the screen leaves room for.
  int ReportsPanelHeight() const;
  // Help covers the form; the controls beneath it then take no keys.
  void ShowHelp(bool shown);
  // The eight buttons that the busy state disables.
  std::array<QPushButton*, 8> ActionButtons() const;
  // Shows a failed file operation in a message box; the window works on. The program's own
  // files, its snapshots and reports and their folders, and ownFile (a snapshot loaded from
  // elsewhere) are named by their host paths; files of a drive in the drive's form.
  void ReportError(const std::exception& error, const std::string& ownFile = {});
  bool IsOwnFile(const std::string& path, const std::string& ownFile) const;
  // The snapshot time text of a file, or "No Snapshot Taken".
  void ShowSnapshotInfo(const std::string& path);
  // The selected drive's mount point and file system, in the drive box's tooltip and
  // accessible description.
  void ShowDrivePlace();
  // Why Find Changes cannot start without a snapshot; empty when one is chosen.
  QString MissingSnapshotText() const;
  // Whether the snapshot of Find Changes may be compared: signed by the drive's key where one
  // is set, the key's fingerprint then put in the job. Says why not where it may not.
  bool VerifiedAsTheDriveAsks(FindChangesJob& job);
  // That a snapshot's deep record holds files whose bytes could not be read, and where.
  QString ContentsNotReadMessage(const SnapshotOutcome& outcome);
  // Why there is no snapshot to act on (verb: "delete", "rename"); empty when the current
  // snapshot is a file.
  QString NoSnapshotToText(const QString& verb) const;
  // A text followed, on a line of its own, by why the snapshot box leaves some out, if it does.
  QString WithSnapshotsLeftOut(const QString& text) const;
  // A command's outcome on the status line, such as where a deleted snapshot went: it stays
  // there over the last scan's outcome until the next scan starts.
  void ShowNote(const QString& text);
  // F4 and its hint are of the last Find Changes' outcome: they go once the status line moves on.
  void ForgetShownChanges();

  Platform& platform_;
  std::unique_ptr<Dialogs> dialogs_;
  DesktopOpener opener_;
  // Every control but the help, which covers it.
  QWidget* form_ = nullptr;
  // The controls; each has the name the form gives it as its object name.
  QComboBox* driveBox_ = nullptr;
  QComboBox* snapFileName_ = nullptr;
  // Why the snapshot box leaves out snapshots of the drive's letter: empty when it leaves none.
  QString snapshotsLeftOut_;
  QLabel* snapInfo_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
  QPushButton* takeSnap_ = nullptr;
  QPushButton* loadSnap_ = nullptr;
  QGroupBox* groupBox1_ = nullptr;
  QCheckBox* newCheck_ = nullptr;
  QCheckBox* modCheck_ = nullptr;
  QCheckBox* delCheck_ = nullptr;
  QPushButton* viewSnap_ = nullptr;
  QPushButton* deleteSnap_ = nullptr;
  QPushButton* findChanges_ = nullptr;
  QPushButton* renameSnap_ = nullptr;
  QPushButton* viewReports_ = nullptr;
  QPushButton* help_ = nullptr;
  QPushButton* stopSnap_ = nullptr;
  QLabel* myInfo_ = nullptr;
  QStatusBar* statusBar1_ = nullptr;
  QLabel* changesKey_ = nullptr;  // names F4 while there are changes to show, below the progress bar
  std::string changesReport_;      // the report of the last Find Changes, while it is shown
  ReportsPanel* shellListView1_ = nullptr;
  QPlainTextEdit* memo1_ = nullptr;
  QShortcut* helpClosingKeys_ = nullptr;  // Escape, Enter: only while the help is shown
  QString applicationTitle_;
  QString note_;  // ShowNote's; empty when the status line shows the last scan's outcome
  // What the last Find Changes found, after the text it finished with: its totals and the
  // folders it could not check.
  std::string changesFound_;
  bool escapeDown_ = false;
  // A press let go before the scan's next poll, or taken by a combo box's open list, still
  // cancels the scan; it is forgotten when the scan ends.
  bool escapePressedWhileBusy_ = false;
  bool busy_ = false;
  bool mountsChangedWhileBusy_ = false;
  std::string shownLettersProblem_;
  std::string shownLettersNote_;
  // The watch outlives the notifier on its descriptor.
  std::unique_ptr<MountWatch> mountWatch_;
  std::unique_ptr<QSocketNotifier> mountNotifier_;
};

}  // namespace driftmark
