#pragma once

#include <QObject>

class QWidget;

namespace driftmark {

// Catches SIGTERM, SIGINT and SIGHUP (platform/stop_signals.h) and closes the window when one
// arrives, as a close request does: a scan that runs then ends as cancelled at its next poll,
// its file left unwritten, and the program ends once the window is closed.
class StopSignalWatch : public QObject {
  Q_OBJECT

 public:
  explicit StopSignalWatch(QWidget& window);
};

}  // namespace driftmark
