#pragma once

#include "viewer/marks.h"

namespace driftmark {

// Draws a folder's share of all changes as a bar behind its percentage.
class ShareBar : public MarkedCells {
 public:
  using MarkedCells::MarkedCells;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace driftmark
