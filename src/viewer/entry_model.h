#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "viewer/change_view.h"

namespace driftmark {

// The entries of one folder, a row each, with their old and new values side by side, and what
// a modified file's deep record shows changed; a new value that differs from the old one, and
// any such change, is marked.
class EntryModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    kName,
    kChange,
    kOldSize,
    kNewSize,
    kOldAttributes,
    kNewAttributes,
    kOldCreated,
    kNewCreated,
    kOldWritten,
    kNewWritten,
    kChanged,
    kColumns
  };

  EntryModel(const ChangeView& view, QObject* parent);

  // Shows the entries of a folder of the view's tree; none for the root.
  void ShowFolder(FolderTree::Id folder);
  // The report's entry of a row.
  std::uint64_t EntryAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QString Display(std::uint64_t entry, Column column) const;
  QString ChangeText(std::uint64_t entry) const;
  QString ToolTip(std::uint64_t entry, Column column) const;
  bool Differs(const ReportEntry& entry, int column) const;

  const ChangeView& view_;
  std::vector<std::uint64_t> rows_;
};

}  // namespace driftmark
