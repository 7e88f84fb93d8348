/*
 * Brings stop signals into the Qt event loop: a notifier watches a descriptor for readability and
 * asks the window to close, so the closing runs as ordinary event code and not inside a signal
 * handler.
 */
#include "app/stop_signal_watch.h"

#include <QSocketNotifier>
#include <QWidget>
#include <QtGlobal>
#include <cstring>

#include "platform/stop_signals.h"

namespace driftmark {

StopSignalWatch::StopSignalWatch(QWidget& window) {
  Result<void> caught = CatchStopSignals();
  if (!caught) {
    qWarning("driftmark: SIGTERM, SIGINT and SIGHUP end the program at once: %s", std::strerror(caught.Error().number));
    return;
  }
  auto* notifier = new QSocketNotifier(StopSignalDescriptor(), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, &window, [notifier, &window] {
    notifier->setEnabled(false);  // the signal stays noted: one close is enough
    window.close();
  });
}

}  // namespace driftmark
