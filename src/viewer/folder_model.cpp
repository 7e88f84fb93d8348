/*
 * Serves the folder tree to Qt's views out of three flat arrays. Rebuild lays the children of
 * folder after folder into order_ and marks in start_ where each folder's run begins; SortRows
 * then orders each run and notes in rowOf_ the row every child got. An index carries its folder's
 * id as its internal id, so FolderAt and IndexOf turn one into the other with no item object
 * between them. The arrays are sized by the tree as Rebuild found it, so a changed tree needs
 * another Rebuild before its ids are looked up here.
 */
#include "viewer/folder_model.h"

#include <QLocale>
#include <algorithm>

#include "viewer/marks.h"
#include "viewer/value_texts.h"

namespace driftmark {
namespace {

// The share column falls to the default: shares of one whole rank as the entry counts do, so
// sorting by it needs no division.
std::uint64_t CountOf(const ChangeTotals& totals, int column) {
  switch (column) {
    case FolderModel::kNew: return totals.newFiles + totals.newFolders;
    case FolderModel::kModified: return totals.modifiedFiles;
    case FolderModel::kDeleted: return totals.deletedFiles + totals.deletedFolders;
    case FolderModel::kAdded: return totals.bytesAdded;
    case FolderModel::kRemoved: return totals.bytesRemoved;
    default: return totals.Entries();
  }
}

}  // namespace

FolderModel::FolderModel(const ChangeView& view, QObject* parent) : QAbstractItemModel(parent), view_(view) {
  Rebuild();
}

void FolderModel::Rebuild() {
  beginResetModel();
  const FolderTree& tree = view_.Tree();
  // Holds one more start than there are folders, so that start_[f + 1] ends the last run too:
  // folders with 2, 0 and 1 children give 0, 2, 2, 3.
  start_.assign(1, 0);
  order_.clear();
  rowOf_.assign(tree.Size(), 0);
  for (FolderTree::Id folder = 0; folder < tree.Size(); ++folder) {
    std::span<const FolderTree::Id> children = tree.Children(folder);
    order_.insert(order_.end(), children.begin(), children.end());
    start_.push_back(order_.size());
  }
  SortRows();
  endResetModel();
}

void FolderModel::SortRows() {
  const FolderTree& tree = view_.Tree();
  // Descending order swaps the operands rather than negating the result: a negated "less" would
  // hold for equal folders both ways, which std::stable_sort does not allow.
  auto less = [&](FolderTree::Id a, FolderTree::Id b) {
    bool ascending = sortOrder_ == Qt::AscendingOrder;
    if (sortColumn_ == kName) return ascending ? tree.Name(a) < tree.Name(b) : tree.Name(b) < tree.Name(a);
    std::uint64_t left = CountOf(tree.Totals(a), sortColumn_), right = CountOf(tree.Totals(b), sortColumn_);
    return ascending ? left < right : right < left;
  };
  for (std::size_t folder = 0; folder + 1 < start_.size(); ++folder) {
    auto begin = order_.begin() + static_cast<std::ptrdiff_t>(start_[folder]);
    auto end = order_.begin() + static_cast<std::ptrdiff_t>(start_[folder + 1]);
    // Folders that compare equal keep the order they had, so sorting by name and then by a count
    // leaves equal counts in name order.
    std::stable_sort(begin, end, less);
    // Rows count from the start of the parent's run, not of order_, and are known only once the
    // run is sorted.
    for (auto at = begin; at != end; ++at) rowOf_[*at] = static_cast<std::uint32_t>(at - begin);
  }
}

void FolderModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumns) return;
  emit layoutAboutToBeChanged();
  QModelIndexList before = persistentIndexList();
  // Persistent indexes, with which views remember the selection and the open folders, hold rows
  // that the sort makes stale. The folder ids outlast it, and IndexOf gives their new rows, but
  // only after SortRows has renewed rowOf_.
  std::vector<FolderTree::Id> folders;
  for (const QModelIndex& index : before) folders.push_back(FolderAt(index));
  sortColumn_ = column;
  sortOrder_ = order;
  SortRows();
  QModelIndexList after;
  for (int i = 0; i < before.size(); ++i) after.push_back(IndexOf(folders[static_cast<std::size_t>(i)], before[i].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

// The invalid index, Qt's parent of the top rows, stands for the root.
FolderTree::Id FolderModel::FolderAt(const QModelIndex& index) const {
  return index.isValid() ? static_cast<FolderTree::Id>(index.internalId()) : FolderTree::kRoot;
}

QModelIndex FolderModel::IndexOf(FolderTree::Id folder, int column) const {
  // The root has no row of its own, so parent() of a top folder comes out invalid, as Qt expects.
  if (folder == FolderTree::kRoot) return {};
  return createIndex(static_cast<int>(rowOf_[folder]), column, static_cast<quintptr>(folder));
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const {
  FolderTree::Id folder = FolderAt(parent);
  if (row < 0 || column < 0 || column >= kColumns || static_cast<std::uint64_t>(row) >= start_[folder + 1] - start_[folder])
    return {};
  return createIndex(row, column, static_cast<quintptr>(order_[start_[folder] + static_cast<std::uint64_t>(row)]));
}

// The parent's index is in column 0, the default of IndexOf, whatever the child's column: by Qt's
// convention children hang from the first column.
QModelIndex FolderModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOf(view_.Tree().Parent(FolderAt(child)));
}

int FolderModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children; the invalid index has column -1 and passes on to count the top
  // folders.
  if (parent.column() > 0) return 0;
  FolderTree::Id folder = FolderAt(parent);
  return static_cast<int>(start_[folder + 1] - start_[folder]);
}

int FolderModel::columnCount(const QModelIndex&) const { return kColumns; }

QVariant FolderModel::Display(FolderTree::Id folder, Column column) const {
  const FolderTree& tree = view_.Tree();
  const ChangeTotals& totals = tree.Totals(folder);
  if (column == kName) {
    QString name = ShownName(tree.Name(folder));
    std::int64_t note = tree.Note(folder);
    // A negative note means that the folder has none; otherwise it is a position in folderNotes.
    if (note >= 0) name += QStringLiteral(" (%1)").arg(ShownNoteKind(view_.Index().folderNotes[static_cast<std::size_t>(note)]));
    return name;
  }
  std::uint64_t count = CountOf(totals, column);
  // Comes before the test for zero, so a folder without entries reads as 0.0 % while its other
  // counts stay blank. 5 of 8 entries read as 62.5 %.
  if (column == kShare) {
    std::uint64_t whole = tree.Totals(FolderTree::kRoot).Entries();
    return whole == 0 ? QString() : QLocale().toString(100.0 * static_cast<double>(count) / static_cast<double>(whole), 'f', 1) + QStringLiteral(" %");
  }
  if (count == 0) return QString();
  return column == kAdded || column == kRemoved ? ShownBytes(count) : QLocale().toString(static_cast<qulonglong>(count));
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  FolderTree::Id folder = FolderAt(index);
  const FolderTree& tree = view_.Tree();
  std::int64_t note = tree.Note(folder);
  switch (role) {
    case Qt::DisplayRole: return Display(folder, static_cast<Column>(index.column()));
    case Qt::TextAlignmentRole:
      return index.column() == kName ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Does not depend on the column, so MarkedCells can write any cell of a noted folder's row in
    // the tinted text colour.
    case kMarkRole: return static_cast<int>(note >= 0 ? Mark::kNoted : Mark::kNone);
    case Qt::ToolTipRole:
      return ShownName(tree.Path(folder)) +
             (note >= 0 ? QStringLiteral("\n") + QString::fromStdString(view_.Index().folderNotes[static_cast<std::size_t>(note)].reason) : QString());
    case kShareRole: {
      std::uint64_t whole = tree.Totals(FolderTree::kRoot).Entries();
      // Without entries in the whole the share is 0, not the NaN of 0 / 0, which ShareBar would
      // turn into a width.
      return whole == 0 ? 0.0 : static_cast<double>(tree.Totals(folder).Entries()) / static_cast<double>(whole);
    }
    default: return {};
  }
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The titles stand in the order of the Column enum, which indexes them.
  static const char* const kTitles[kColumns] = {"Folder", "New", "Modified", "Deleted", "Added", "Removed", "Share"};
  return section >= 0 && section < kColumns ? QString::fromLatin1(kTitles[section]) : QVariant();
}

}  // namespace driftmark
