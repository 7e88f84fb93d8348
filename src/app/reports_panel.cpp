#include "app/reports_panel.h"

#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <functional>

#include "app/change_viewer_opener.h"
#include "app/dialogs.h"
#include "app/properties_dialog.h"
#include "platform/io_error.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "snapshot/snapshot_head.h"
#include "snapshot/snapshot_reading.h"
#include "viewer/shown_time.h"

namespace driftmark {
namespace {

// The columns of the file system model: the type column is not shown.
enum Column { kName = 0, kSize = 1, kType = 2, kModified = 3 };

// A finished label edit becomes a rename through the panel, which refuses bad names with a
// message, instead of the model's own rename, which fails without saying why.
class RenamingModel : public QFileSystemModel {
 public:
  using Renamer = std::function<bool(const QModelIndex&, const QString&)>;
  RenamingModel(QObject* parent, Renamer renamer) : QFileSystemModel(parent), renamer_(std::move(renamer)) {}

  bool setData(const QModelIndex& item, const QVariant& value, int role) override {
    return role == Qt::EditRole && item.column() == kName && renamer_(item, value.toString());
  }

  // The whole name, wherever the column is too narrow for it; the date in the program's one
  // style of times.
  QVariant data(const QModelIndex& item, int role) const override {
    if (role == Qt::ToolTipRole) return fileName(item);
    if (role == Qt::DisplayRole && item.column() == kModified) return ShownTime(lastModified(item));
    return QFileSystemModel::data(item, role);
  }

  // The file's own permissions do not decide whether it can be renamed; the rename tells.
  Qt::ItemFlags flags(const QModelIndex& item) const override {
    Qt::ItemFlags itemFlags = QFileSystemModel::flags(item);
    return item.column() == kName ? itemFlags | Qt::ItemIsEditable : itemFlags;
  }

 private:
  Renamer renamer_;
};

}  // namespace

ReportsPanel::ReportsPanel(QWidget* parent, Platform& platform, Dialogs& dialogs)
    : QTreeView(parent), platform_(platform), dialogs_(dialogs), actions_(platform, dialogs, parent->window()) {
  // One folder at a time: a folder is entered, not unfolded.
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setIconSize(QSize(16, 16));
  // Reports of one drive differ at the ends of their names, which stay in sight.
  setTextElideMode(Qt::ElideMiddle);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(true);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  header()->setSortIndicator(kModified, Qt::DescendingOrder);
  // Double-click opens; F2 or a click on the selected item edits the label.
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  // The selection stays visible when the list loses the focus.
  QPalette colours = palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  setPalette(colours);
  connect(this, &QAbstractItemView::doubleClicked, this, &ReportsPanel::OpenItem);
  connect(&ancestorWatcher_, &QFileSystemWatcher::directoryChanged, this, &ReportsPanel::FollowShownFolder);
}

void ReportsPanel::SetRoot(const QString& hostFolder) {
  ShowFolder(hostFolder.isEmpty() ? QString() : QDir::cleanPath(hostFolder));
}

QString ReportsPanel::PathOf(const QModelIndex& item) const { return model_ ? model_->filePath(item) : QString(); }

ReportsPanel::FolderIdentity ReportsPanel::IdentityOf(const QString& hostFolder) {
  struct stat status {};
  if (hostFolder.isEmpty() || stat(QFile::encodeName(hostFolder).constData(), &status) != 0 ||
      !S_ISDIR(status.st_mode))
    return std::nullopt;
  return std::make_pair(static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino));
}

void ReportsPanel::ShowFolder(const QString& hostFolder) {
  shownFolder_ = hostFolder;
  shownIdentity_ = IdentityOf(shownFolder_);
  // A fresh model: one that showed a removed folder never learns of its return.
  ReplaceModel(shownIdentity_ ? NewModel() : nullptr);
  FollowShownFolder();
}

QFileSystemModel* ReportsPanel::NewModel() {
  auto* model = new RenamingModel(
      this, [this](const QModelIndex& item, const QString& newName) { return RenameItem(item, newName); });
  model->setIconProvider(&iconProvider_);
  model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  model->setReadOnly(false);
  return model;
}

void ReportsPanel::ReplaceModel(QFileSystemModel* model) {
  QFileSystemModel* oldModel = model_;
  QItemSelectionModel* oldSelection = selectionModel();
  model_ = model;
  setModel(model_);  // none: an empty list
  if (model_) {
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ReportsPanel::HideWhatIsNoReport);
    setRootIndex(model_->setRootPath(shownFolder_));
    ShowColumns();
  }
  delete oldSelection;
  if (oldModel) oldModel->deleteLater();
}

// Folders are listed, and files that are reports: a report still being written on a file
// system without unnamed files (or one that a killed program left, until the next start
// removes it) has a hidden name of its own, and any other file is told by its first lines.
void ReportsPanel::HideWhatIsNoReport(const QModelIndex& parent, int first, int last) {
  if (parent != rootIndex()) return;
  for (int row = first; row <= last; ++row) {
    QModelIndex item = model_->index(row, 0, parent);
    bool unfinished = IsUnfinishedFileName(QFile::encodeName(model_->fileName(item)).toStdString());
    if (unfinished || (!model_->isDir(item) && !IsReport(model_->filePath(item)))) setRowHidden(row, parent, true);
  }
  SelectPendingFile();
}

bool ReportsPanel::IsReport(const QString& hostPath) {
  std::optional<std::string> path = platform_.ProgramPath(QFile::encodeName(hostPath).toStdString());
  try {
    return path && IsReportHead(ReadFirstLines(platform_.OpenFile(*path), 2));
  } catch (const IoError&) {
    return false;  // unreadable, or no regular file: nothing that the panel could open
  }
}

void ReportsPanel::SelectFile(const QString& hostPath) {
  pendingSelection_ = hostPath;
  SelectPendingFile();
}

void ReportsPanel::SelectPendingFile() {
  if (pendingSelection_.isEmpty() || !model_) return;
  QModelIndex root = rootIndex();
  for (int row = 0; row < model_->rowCount(root); ++row) {
    QModelIndex item = model_->index(row, kName, root);
    if (model_->filePath(item) != pendingSelection_ || isRowHidden(row, root)) continue;
    setCurrentIndex(item);
    scrollTo(item);
    pendingSelection_.clear();
    return;
  }
}

// Date and size as wide as what they show, the name taking the width left, so that all three
// are in sight without scrolling sideways (a name cut short shows whole as its tooltip); sorted
// as last chosen by a click on a column's title, at first the newest first: the reports are
// named by a date that does not sort by name.
void ReportsPanel::ShowColumns() {
  setColumnHidden(kType, true);
  header()->moveSection(header()->visualIndex(kModified), 1);
  header()->setSectionResizeMode(kName, QHeaderView::Stretch);
  for (int column : {kModified, kSize}) header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  sortByColumn(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
}

void ReportsPanel::FollowShownFolder() {
  if (shownFolder_.isEmpty()) return;
  QString ancestor = QFileInfo(shownFolder_).path();
  while (ancestor != QStringLiteral("/") && !QFileInfo(ancestor).isDir()) ancestor = QFileInfo(ancestor).path();
  QStringList watched = ancestorWatcher_.directories();
  if (watched != QStringList{ancestor}) {
    if (!watched.isEmpty()) ancestorWatcher_.removePaths(watched);
    if (ancestor != shownFolder_) ancestorWatcher_.addPath(ancestor);
  }
  // Checked once the watch is in place, so that a change in between is not missed.
  if (IdentityOf(shownFolder_) != shownIdentity_) ShowFolder(shownFolder_);
}

void ReportsPanel::OpenItem(const QModelIndex& item) {
  if (!item.isValid()) return;
  QString path = PathOf(item);
  if (QFileInfo(path).isDir())
    ShowFolder(path);
  else
    Report(actions_.Open(path));
}

void ReportsPanel::ShowParentFolder() {
  if (!shownFolder_.isEmpty() && shownFolder_ != QStringLiteral("/")) ShowFolder(QFileInfo(shownFolder_).path());
}

void ReportsPanel::Refresh() { ShowFolder(shownFolder_); }

void ReportsPanel::ShowProperties(const QModelIndex& item) {
  if (!item.isValid()) return;
  auto* dialog = new PropertiesDialog(QFileInfo(PathOf(item)), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

void ReportsPanel::ShowChanges(const QModelIndex& item) {
  if (!item.isValid() || QFileInfo(PathOf(item)).isDir()) return;
  std::string host = QFile::encodeName(PathOf(item)).toStdString();
  std::optional<std::string> path = platform_.ProgramPath(host);
  if (!path) {
    Report(QStringLiteral("%1: it lies on no drive that Driftmark lists").arg(PathOf(item)));
    return;
  }
  OpenChangeViewer(platform_, dialogs_, *path, window());
}

void ReportsPanel::DeleteItem(const QModelIndex& item) {
  if (item.isValid()) Report(actions_.Delete(PathOf(item)));
}

bool ReportsPanel::RenameItem(const QModelIndex& item, const QString& newName) {
  QString problem = actions_.Rename(PathOf(item), newName);
  Report(problem);
  return problem.isEmpty();
}

std::unique_ptr<QMenu> ReportsPanel::ContextMenuFor(const QModelIndex& item) {
  auto menu = std::make_unique<QMenu>(this);
  QPersistentModelIndex target(item);
  menu->addAction(QStringLiteral("&Open"), this, [this, target] { OpenItem(target); });
  menu->addAction(QStringLiteral("Show &Changes\tCtrl+Enter"), this, [this, target] { ShowChanges(target); });
  menu->addAction(QStringLiteral("Rena&me"), this, [this, target] {
    if (!target.isValid()) return;
    QModelIndex name = target.sibling(target.row(), kName);
    setCurrentIndex(name);
    edit(name);
  });
  menu->addAction(QStringLiteral("&Delete"), this, [this, target] { DeleteItem(target); });
  menu->addSeparator();
  menu->addAction(QStringLiteral("P&roperties"), this, [this, target] { ShowProperties(target); });
  return menu;
}

void ReportsPanel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The label editor passes on the Enter that ends it, before its rename is made: that
      // Enter renames, and opens nothing under the old name.
      if (state() == EditingState && !hasFocus()) return;
      if (event->modifiers() & Qt::AltModifier)
        ShowProperties(currentIndex());
      else if (event->modifiers() & Qt::ControlModifier)
        ShowChanges(currentIndex());
      else
        OpenItem(currentIndex());
      return;
    case Qt::Key_Backspace:
      ShowParentFolder();
      return;
    case Qt::Key_F5:
      Refresh();
      return;
    case Qt::Key_Delete:
      DeleteItem(currentIndex());
      return;
    case Qt::Key_F2:  // the name, whichever column is current
      if (currentIndex().isValid()) edit(currentIndex().sibling(currentIndex().row(), kName));
      return;
    default:
      QTreeView::keyPressEvent(event);
  }
}

void ReportsPanel::contextMenuEvent(QContextMenuEvent* event) {
  QModelIndex item = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
  if (!item.isValid()) return;
  setCurrentIndex(item);
  ContextMenuFor(item)->exec(event->globalPos());
}

void ReportsPanel::Report(const QString& problem) {
  if (problem.isEmpty()) return;
  QMetaObject::invokeMethod(
      this, [this, problem] { dialogs_.ShowError(window(), problem); }, Qt::QueuedConnection);
}

}  // namespace driftmark
