#pragma once

#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

namespace driftmark {

// What a cell of the viewer is marked as, given by its model under kMarkRole.
enum class Mark { kNone, kChanged, kNoted };
constexpr int kMarkRole = Qt::UserRole + 2;

// The colours of the marks, from the palette the cell is drawn with, so that a mark reads under
// a light and a dark theme alike: a value that changed lies on the base tinted amber, in the
// palette's own text colour; a folder that the report notes (not read fully, not checked) is
// written in the text colour tinted red; a folder's share is a bar of the base tinted with the
// selection's colour.
QColor ChangedBackground(const QPalette& palette);
QColor NotedText(const QPalette& palette);
QColor ShareBackground(const QPalette& palette);

// Draws the cells that their model marks in those colours.
class MarkedCells : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace driftmark
