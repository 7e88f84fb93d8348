#pragma once

#include <QAbstractItemModel>
#include <vector>

#include "viewer/change_view.h"

namespace driftmark {

// The folders that hold changes, as a tree over the view's folder tree: no item per folder,
// the rows of each folder are its children in the order of the sorted column.
class FolderModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Column { kName, kNew, kModified, kDeleted, kAdded, kRemoved, kShare, kColumns };
  // The share of a folder, 0 to 1, for the bar that shows it.
  static constexpr int kShareRole = Qt::UserRole + 1;

  FolderModel(const ChangeView& view, QObject* parent);

  // After the view's tree changed.
  void Rebuild();
  FolderTree::Id FolderAt(const QModelIndex& index) const;
  QModelIndex IndexOf(FolderTree::Id folder, int column = 0) const;

  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  QVariant Display(FolderTree::Id folder, Column column) const;
  void SortRows();

  const ChangeView& view_;
  std::vector<std::uint64_t> start_;   // rows of folder f: order_[start_[f] .. start_[f + 1])
  std::vector<FolderTree::Id> order_;
  std::vector<std::uint32_t> rowOf_;   // by folder
  int sortColumn_ = kShare;
  Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

}  // namespace driftmark
