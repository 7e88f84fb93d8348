#pragma once

#include <QStyledItemDelegate>

namespace driftmark {

// Draws a folder's share of all changes as a bar behind its percentage.
class ShareBar : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace driftmark
