/*
 * Fills the bar first and lets MarkedCells::paint draw the cell over it; the other way round the
 * bar would cover the text.
 */
#include "viewer/share_bar.h"

#include <QPainter>

#include "viewer/folder_model.h"

namespace driftmark {

void ShareBar::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  double share = index.data(FolderModel::kShareRole).toDouble();
  QRect bar = option.rect.adjusted(2, 3, -2, -3);
  // In a cell 104 wide the margins leave 100, of which a share of 0.25 fills 25.
  bar.setWidth(static_cast<int>(bar.width() * share));
  painter->fillRect(bar, ShareBackground(option.palette));
  MarkedCells::paint(painter, option, index);
}

}  // namespace driftmark
