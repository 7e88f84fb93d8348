/*
 * Lets a test read a reports panel's rows and wait for them to change. WaitUntil turns the event
 * loop by hand, so the panel can take in changes while the test waits, and ListsInTime polls
 * ShownNames through it. Rows are read directly under the panel's root index, in the model's
 * order.
 */
#include "panel_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/reports_panel.h"

namespace driftmark::testing {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    // Checked only after the condition has failed, so one that already holds succeeds even with a
    // timeout of zero.
    if (clock.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Keeps the loop from spinning when no events are pending.
    QThread::msleep(5);
  }
  return true;
}

QStringList ShownNames(const ReportsPanel& panel) {
  QStringList names;
  const QAbstractItemModel* model = panel.model();
  if (!model) return names;  // no folder shown
  for (int row = 0; row < model->rowCount(panel.rootIndex()); ++row)
    if (!panel.isRowHidden(row, panel.rootIndex())) names << model->index(row, 0, panel.rootIndex()).data().toString();
  return names;
}

::testing::AssertionResult ListsInTime(const ReportsPanel& panel, const QStringList& expected) {
  if (WaitUntil([&] { return ShownNames(panel) == expected; })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the panel lists [" << ShownNames(panel).join(", ").toStdString()
                                       << "], expected [" << expected.join(", ").toStdString() << "]";
}

QModelIndex ShownItem(const ReportsPanel& panel, const QString& name) {
  const QAbstractItemModel* model = panel.model();
  if (!model) return {};
  for (int row = 0; row < model->rowCount(panel.rootIndex()); ++row) {
    QModelIndex item = model->index(row, 0, panel.rootIndex());
    if (item.data().toString() == name) return item;
  }
  return {};
}

}  // namespace driftmark::testing
