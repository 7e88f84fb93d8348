/*
 * Paints the status bar's message itself, so that a text too wide for the bar is shortened, a path
 * in its middle and other texts at their end. The fitting is done anew from currentMessage() at
 * each paint, so a resize needs no stored state. The tooltip carries the whole text.
 */
#include "app/status_line.h"

#include <QPainter>
#include <QStyleOption>

#include "platform/program_path.h"

namespace driftmark {
namespace {

// The margins that QStatusBar leaves around its message.
constexpr int kLeftMargin = 6;
constexpr int kRightMargin = 12;

// A text fitted to a width: "Currently scanning: C:\a\…\z\" for one that ends in a path.
QString Fitted(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  // Without ": " indexOf gives -1 and pathStart is 1, which the test for at least 2 below rules
  // out.
  qsizetype pathStart = text.indexOf(QLatin1String(": ")) + 2;
  QString rest = text.mid(pathStart);
  bool endsInPath = pathStart >= 2 && StartsWithDriveRoot(rest.toStdString()) && !rest.contains(QLatin1String(" ["));
  if (!endsInPath) return metrics.elidedText(text, Qt::ElideRight, width);
  QString prefix = text.left(pathStart);
  // The prefix keeps its full width: of 300 pixels with a prefix of 120, the path gets 180.
  return prefix + metrics.elidedText(rest, Qt::ElideMiddle, width - metrics.horizontalAdvance(prefix));
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent) {
  connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) { setToolTip(text); });
}

QString StatusLine::ShownText() const { return Fitted(currentMessage(), fontMetrics(), MessageArea().width()); }

QRect StatusLine::MessageArea() const {
  // A bar 400 wide leaves 382 for the text, from 6 on.
  return QRect(kLeftMargin, 0, width() - kLeftMargin - kRightMargin, height());
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
  painter.setPen(palette().windowText().color());
  painter.drawText(MessageArea(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, ShownText());
}

}  // namespace driftmark
