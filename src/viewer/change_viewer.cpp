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
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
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
  view->setUniformRowHeights(true);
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
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(folderView_);
  split->addWidget(entryView_);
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
  if (!event->spontaneous()) FitOnScreen();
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
  view_.Apply(filter);
  folders_->Rebuild();
  ShowFirstFolder();
}

// The drives open, the first chosen.
void ChangeViewer::ShowFirstFolder() {
  folderView_->expandToDepth(0);
  folderView_->setCurrentIndex(folders_->index(0, 0, {}));
  ShowFolder();
  status_->setText(StatusText());
}

void ChangeViewer::ShowFolder() {
  entries_->ShowFolder(folders_->FolderAt(folderView_->currentIndex()));
  for (int column = 0; column < EntryModel::kColumns; ++column) entryView_->resizeColumnToContents(column);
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
