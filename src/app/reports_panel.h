#pragma once

#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QTreeView>
#include <memory>
#include <optional>
#include <utility>

#include "app/entry_actions.h"

class QFileSystemModel;
class QMenu;

namespace driftmark {

class Dialogs;
class Platform;

// A folder's reports and folders with the desktop's icons, in a details view of their names,
// dates and sizes, the newest first: the Reports folder at start. A file that is no report (an
// editor's swap file, one still being written) is not listed. It follows changes by
// itself, also when the folder it shows is removed (then it shows nothing) and made again.
// Double-click or Enter opens a file or enters a folder, Backspace goes up, F5 reloads,
// Alt+Enter shows properties, Ctrl+Enter shows a report's changes in the change viewer, Delete and the context menu's Delete move an entry to the trash,
// and an edited name renames the entry.
class ReportsPanel : public QTreeView {
  Q_OBJECT

 public:
  ReportsPanel(QWidget* parent, Platform& platform, Dialogs& dialogs);

  // The host folder to show.
  void SetRoot(const QString& hostFolder);
  const QString& ShownFolder() const { return shownFolder_; }
  // The model of the shown folder; null while that folder is missing.
  QFileSystemModel* Model() const { return model_; }
  QString PathOf(const QModelIndex& item) const;
  // Makes the file at hostPath the current item, once it is listed: a report just written.
  void SelectFile(const QString& hostPath);

  // What the keys and the context menu do.
  void OpenItem(const QModelIndex& item);
  void ShowParentFolder();
  void Refresh();
  void ShowProperties(const QModelIndex& item);
  void DeleteItem(const QModelIndex& item);
  void ShowChanges(const QModelIndex& item);
  // Open, Show Changes, Rename, Delete and Properties for an item.
  std::unique_ptr<QMenu> ContextMenuFor(const QModelIndex& item);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  using FolderIdentity = std::optional<std::pair<unsigned long long, unsigned long long>>;
  static FolderIdentity IdentityOf(const QString& hostFolder);

  void ShowFolder(const QString& hostFolder);
  QFileSystemModel* NewModel();
  void ReplaceModel(QFileSystemModel* model);
  void HideWhatIsNoReport(const QModelIndex& parent, int first, int last);
  bool IsReport(const QString& hostPath);
  void SelectPendingFile();
  void ShowColumns();
  // Watches the nearest existing folder above the shown one, where its removal or return shows.
  void FollowShownFolder();
  bool RenameItem(const QModelIndex& item, const QString& newName);
  // Shown once the current event is done: a message box opened while a label editor commits
  // would take that editor's focus in the middle of the commit.
  void Report(const QString& problem);

  Platform& platform_;
  Dialogs& dialogs_;
  EntryActions actions_;
  QFileIconProvider iconProvider_;
  QFileSystemWatcher ancestorWatcher_;
  QFileSystemModel* model_ = nullptr;
  QString shownFolder_;
  FolderIdentity shownIdentity_;  // tells a folder made again from the one that was shown
  QString pendingSelection_;      // SelectFile's, until it is listed
};

}  // namespace driftmark
