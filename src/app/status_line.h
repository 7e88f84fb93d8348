#pragma once

#include <QStatusBar>

namespace driftmark {

// The window's status line. Its tooltip holds the whole text; a text too long for the line is
// shortened where it loses least: a path that ends it in the path's middle, so that the drive
// and the folder reached stay in sight, any other text at its end.
class StatusLine : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent);

  // The text as the line draws it now.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Where QStatusBar draws its message when no widget shares the line.
  QRect MessageArea() const;
};

}  // namespace driftmark
