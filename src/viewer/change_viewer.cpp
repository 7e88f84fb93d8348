#include "viewer/change_viewer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStringList>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "viewer/entry_model.h"
#include "viewer/folder_model.h"
#include "viewer/marks.h"
#include "viewer/share_bar.h"
#include "viewer/value_texts.h"

namespace driftmark {
namespace {

QTreeView* MakeView(QAbstractItemModel* model, QWidget* parent) {
  auto* view = new QTreeView(parent);
  view->setModel(model);
  // Rows of their own heights: a name in a script whose font stands taller (CJK) is not cut to
  // the height of the first row. Only the rows in sight are measured.
  view->setAllColumnsShowFocus(true);
  view->setContextMenuPolicy(Qt::ActionsContextMenu);
  return view;
}

QString Count(std::uint64_t count) { return QLocale().toString(static_cast<qulonglong>(count)); }

}  // namespace

ChangeViewer::ChangeViewer(ReportIndex index, const QString& reportName, ViewerActions actions, QWidget* parent)
    : QWidget(parent, Qt::Window), view_(std::move(index)), actions_(std::move(actions)) {
  setWindowTitle(QStringLiteral("Changes - %1").arg(reportName));
  folders_ = new FolderModel(view_, this);
  entries_ = new EntryModel(view_, this);
  folderView_ = MakeView(folders_, this);
  folderView_->setObjectName(QStringLiteral("folders"));
  folderView_->setItemDelegate(new MarkedCells(folderView_));
  folderView_->setItemDelegateForColumn(FolderModel::kShare, new ShareBar(folderView_));
  folderView_->setSortingEnabled(true);
  folderView_->sortByColumn(FolderModel::kShare, Qt::DescendingOrder);
  folderView_->header()->resizeSection(FolderModel::kName, 320);
  entryView_ = MakeView(entries_, this);
  entryView_->setObjectName(QStringLiteral("entries"));
  entryView_->setRootIsDecorated(false);
  entryView_->setItemDelegate(new MarkedCells(entryView_));
  entryView_->setTextElideMode(Qt::ElideMiddle);  // a path keeps its drive and its name
  entriesNote_ = new QLabel(this);
  entriesNote_->setObjectName(QStringLiteral("entriesNote"));
  entriesNote_->setAlignment(Qt::AlignCenter);
  entriesNote_->setWordWrap(true);
  entryPane_ = new QStackedWidget(this);
  entryPane_->addWidget(entryView_);
  entryPane_->addWidget(entriesNote_);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(folderView_);
  split->addWidget(entryPane_);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);  // on a narrow screen the totals take two lines rather than widen the window
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeFilterBar());
  layout->addWidget(split, 1);
  layout->addWidget(status_);
  MakeActions();
  connect(folderView_->selectionModel(), &QItemSelectionModel::currentChanged, this, &ChangeViewer::ShowFolder);
  resize(1000, 700);
  ShowFirstFolder();
}

ChangeViewer::~ChangeViewer() = default;

void ChangeViewer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Now the frame that the desktop adds is known, or nearer to it.
  if (event->spontaneous()) return;
  FitOnScreen();
  layout()->activate();
  FitFolderColumns();
}

// The size asked for where the screen has room for it; at a large scale or on a small screen,
// the screen's available area, frame and all, so that every column and the status line show.
void ChangeViewer::FitOnScreen() {
  QRect available = screen()->availableGeometry();
  QSize frame = frameGeometry().size() - size();
  resize(size().boundedTo(available.size() - frame));
  // Moved as little as it takes, its top left kept on the screen where it is too large.
  QRect placed = frameGeometry();
  placed.moveRight(std::min(placed.right(), available.right()));
  placed.moveBottom(std::min(placed.bottom(), available.bottom()));
  placed.moveLeft(std::max(placed.left(), available.left()));
  placed.moveTop(std::max(placed.top(), available.top()));
  if (placed.topLeft() != frameGeometry().topLeft()) move(placed.topLeft());
}

void ChangeViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout has placed the views by now; before the window shows, their sizes are not yet its.
  if (isVisible()) FitFolderColumns();
}

// Where the tree is narrower than its columns, the counts give up the room they do not need,
// then the folder names theirs, down to a short name, so that every total stays in sight on
// all but the smallest screens.
void ChangeViewer::FitFolderColumns() {
  QHeaderView* header = folderView_->header();
  int room = folderView_->viewport()->width();
  if (header->length() <= room) return;
  for (int column = FolderModel::kNew; column < FolderModel::kColumns; ++column) folderView_->resizeColumnToContents(column);
  int over = header->length() - room;
  int someLetters = folderView_->fontMetrics().averageCharWidth() * 16;  // the rest elided, whole in the tooltip
  if (over > 0) header->resizeSection(FolderModel::kName, std::max(someLetters, header->sectionSize(FolderModel::kName) - over));
}

QWidget* ChangeViewer::MakeFilterBar() {
  auto* bar = new QWidget(this);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  const QString kinds[] = {QStringLiteral("&New"), QStringLiteral("&Modified"), QStringLiteral("&Deleted"),
                           QStringLiteral("M&oved")};
  for (int kind = 0; kind < 4; ++kind) {
    kindBoxes_[kind] = new QCheckBox(kinds[kind], bar);
    kindBoxes_[kind]->setChecked(true);
    connect(kindBoxes_[kind], &QCheckBox::toggled, this, &ChangeViewer::ApplyFilter);
    layout->addWidget(kindBoxes_[kind]);
  }
  pattern_ = new QLineEdit(bar);
  pattern_->setObjectName(QStringLiteral("pattern"));
  pattern_->setPlaceholderText(QStringLiteral("Name or path holds... (Ctrl+F)"));
  pattern_->setClearButtonEnabled(true);
  connect(pattern_, &QLineEdit::textChanged, this, &ChangeViewer::ApplyFilter);
  layout->addWidget(pattern_, 1);
  return bar;
}

void ChangeViewer::MakeActions() {
  struct Made {
    const char* text;
    QKeySequence keys;
    std::function<void()> work;
  };
  const Made made[] = {
      {"Open Containing &Folder", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenContainingFolder(); }},
      // Ctrl+C alone copies a cell's text, as item views do.
      {"&Copy Path", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CopyPath(); }},
      {"Open Report as &Text", QKeySequence(Qt::CTRL | Qt::Key_T), [this] { actions_.openReportAsText(); }},
      {"Find by Name or &Path", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { pattern_->setFocus(); }},
      {"C&lose", QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); }},
  };
  for (const Made& one : made) {
    auto* action = new QAction(QString::fromLatin1(one.text), this);
    action->setShortcut(one.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, one.work);
    addAction(action);
    folderView_->addAction(action);
    entryView_->addAction(action);
  }
}

void ChangeViewer::ApplyFilter() {
  EntryFilter filter;
  for (int kind = 0; kind < 4; ++kind) filter.kinds[kind] = kindBoxes_[kind]->isChecked();
  filter.pattern = pattern_->text().toStdString();
  // A folder is known by its path from one tree to the next: the ids are each tree's own.
  std::vector<std::string_view> expanded = ExpandedFolders();
  std::string_view chosen = view_.Tree().Path(folders_->FolderAt(folderView_->currentIndex()));
  view_.Apply(filter);
  folders_->Rebuild();
  KeepPlace(expanded, chosen);
  if (!filter.pattern.empty()) RevealMatches();
}

// The drives open, the first chosen.
void ChangeViewer::ShowFirstFolder() {
  folderView_->expandToDepth(0);
  folderView_->setCurrentIndex(folders_->index(0, 0, {}));
  ShowFolder();
  status_->setText(StatusText());
}

// The paths of the folders open in the tree; the views stay valid, as they are the report's.
std::vector<std::string_view> ChangeViewer::ExpandedFolders() const {
  std::vector<std::string_view> expanded;
  std::vector<QModelIndex> open{QModelIndex()};
  while (!open.empty()) {
    QModelIndex parent = open.back();
    open.pop_back();
    for (int row = 0; row < folders_->rowCount(parent); ++row) {
      QModelIndex child = folders_->index(row, 0, parent);
      if (!folderView_->isExpanded(child)) continue;
      expanded.push_back(view_.Tree().Path(folders_->FolderAt(child)));
      open.push_back(child);
    }
  }
  return expanded;
}

// After a filter: the folders that were open are open again, and the folder chosen stays chosen,
// or, where the filter keeps nothing in it, the nearest folder above it that holds some; the
// first drive where none does.
void ChangeViewer::KeepPlace(const std::vector<std::string_view>& expanded, std::string_view chosen) {
  const FolderTree& tree = view_.Tree();
  for (std::string_view path : expanded)
    if (std::int64_t folder = tree.Find(path); folder > 0) folderView_->expand(folders_->IndexOf(static_cast<FolderTree::Id>(folder)));
  while (!chosen.empty() && tree.Find(chosen) < 0) chosen = SplitPath(chosen).folder;
  if (chosen.empty()) {
    ShowFirstFolder();
    return;
  }
  QModelIndex kept = folders_->IndexOf(static_cast<FolderTree::Id>(tree.Find(chosen)));
  folderView_->setCurrentIndex(kept);
  folderView_->scrollTo(kept);
  ShowFolder();
  status_->setText(StatusText());
}

// Opens the folders that lead to what a pattern matched, level by level, as far as the rows
// shown stay few enough to look through: a pattern that matches most of a large report opens
// no more than that.
void ChangeViewer::RevealMatches() {
  constexpr int kRowsToShow = 500;
  int shown = folders_->rowCount({});
  std::vector<QModelIndex> level{QModelIndex()};
  while (!level.empty()) {
    std::vector<QModelIndex> below;
    for (const QModelIndex& parent : level) {
      for (int row = 0; row < folders_->rowCount(parent); ++row) {
        QModelIndex child = folders_->index(row, 0, parent);
        int rows = folders_->rowCount(child);
        if (rows == 0) continue;
        if (shown + rows > kRowsToShow) return;
        folderView_->expand(child);
        shown += rows;
        below.push_back(child);
      }
    }
    level = std::move(below);
  }
}

void ChangeViewer::ShowFolder() {
  entries_->ShowFolder(folders_->FolderAt(folderView_->currentIndex()));
  QString note = EntriesNote();
  entriesNote_->setText(note);
  entryPane_->setCurrentWidget(note.isEmpty() ? static_cast<QWidget*>(entryView_) : entriesNote_);
  FitColumns();
}

// Each column as wide as what it shows, but no wider than a long name: a "Moved from" path or
// a long list of what changed is elided, whole in its tooltip.
void ChangeViewer::FitColumns() {
  int widest = entryView_->fontMetrics().averageCharWidth() * 48;
  for (int column = 0; column < EntryModel::kColumns; ++column) {
    entryView_->resizeColumnToContents(column);
    if (entryView_->columnWidth(column) > widest) entryView_->setColumnWidth(column, widest);
  }
}

QString ChangeViewer::EntriesNote() const {
  FolderTree::Id folder = folders_->FolderAt(folderView_->currentIndex());
  const FolderTree& tree = view_.Tree();
  if (folder == FolderTree::kRoot || !tree.Entries(folder).empty()) return {};
  QStringList lines;
  if (std::int64_t note = tree.Note(folder); note >= 0) {
    const FolderNote& noted = view_.Index().folderNotes[static_cast<std::size_t>(note)];
    lines << QStringLiteral("%1 (%2): %3").arg(ShownName(noted.path), ShownNoteKind(noted), QString::fromStdString(noted.reason));
  }
  if (!tree.Children(folder).empty())
    lines << QStringLiteral("What changed in %1 lies in the folders below it.").arg(ShownName(tree.Path(folder)));
  return lines.join(QLatin1Char('\n'));
}

QString ChangeViewer::StatusText() const {
  if (view_.Index().Cancelled()) return QStringLiteral("The report lists no changes: the comparison was cancelled.");
  const ChangeTotals& shown = view_.Tree().Totals(FolderTree::kRoot);
  QString text = QStringLiteral("Shown: %1 new, %2 modified, %3 deleted, %4 moved; %5 added, %6 removed")
                     .arg(Count(view_.Shown(ShownKind::kNew)), Count(view_.Shown(ShownKind::kModified)),
                          Count(view_.Shown(ShownKind::kDeleted)), Count(view_.Shown(ShownKind::kMoved)),
                          ShownBytes(shown.bytesAdded), ShownBytes(shown.bytesRemoved));
  std::size_t notes = view_.Index().folderNotes.size();
  if (notes == 1) text += QStringLiteral("; 1 folder not read fully or not checked");
  if (notes > 1) text += QStringLiteral("; %1 folders not read fully or not checked").arg(Count(notes));
  return text;
}

bool ChangeViewer::EntryChosen() const { return entryView_->hasFocus() && entryView_->currentIndex().isValid(); }

std::string ChangeViewer::CurrentPath() const {
  if (EntryChosen())
    return std::string(view_.Index().PathOf(view_.Index().entries[entries_->EntryAt(entryView_->currentIndex().row())]));
  return std::string(view_.Tree().Path(folders_->FolderAt(folderView_->currentIndex())));
}

// The folder that holds the entry chosen, or the folder chosen in the tree itself.
void ChangeViewer::OpenContainingFolder() {
  std::string path = CurrentPath();
  if (EntryChosen()) path = SplitPath(path).folder;
  if (!path.empty()) actions_.openFolder(path);
}

void ChangeViewer::CopyPath() {
  std::string path = CurrentPath();
  if (path.empty()) return;
  std::string host = actions_.hostPath ? actions_.hostPath(path) : path;
  QApplication::clipboard()->setText(QString::fromStdString(host));
}

}  // namespace driftmark
