/*
 * Mixes the marks' colours out of a cell's own palette and puts them into its style option before
 * it is painted.
 */
#include "viewer/marks.h"

#include <cmath>

namespace driftmark {
namespace {

// A share of tint laid over colour, channel by channel.
QColor Tinted(const QColor& colour, const QColor& tint, double share) {
  // The difference is signed, so a channel moves down as well as up, and a share from 0 to 1 keeps
  // it between its two ends.
  auto mix = [share](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * share)); };
  return QColor(mix(colour.red(), tint.red()), mix(colour.green(), tint.green()), mix(colour.blue(), tint.blue()));
}

}  // namespace

QColor ChangedBackground(const QPalette& palette) { return Tinted(palette.color(QPalette::Base), QColor(255, 200, 0), 0.3); }

// Black text becomes (110, 0, 0) and white text (238, 128, 128).
QColor NotedText(const QPalette& palette) { return Tinted(palette.color(QPalette::Text), QColor(220, 0, 0), 0.5); }

QColor ShareBackground(const QPalette& palette) {
  return Tinted(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 0.4);
}

void MarkedCells::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  // Goes first, since it fills the option from the model and could overwrite the mark's colours.
  QStyledItemDelegate::initStyleOption(option, index);
  // A model that gives no mark yields 0, which is kNone.
  switch (static_cast<Mark>(index.data(kMarkRole).toInt())) {
    case Mark::kChanged: option->backgroundBrush = ChangedBackground(option->palette); break;
    case Mark::kNoted: option->palette.setColor(QPalette::Text, NotedText(option->palette)); break;
    case Mark::kNone: break;
  }
}

}  // namespace driftmark
