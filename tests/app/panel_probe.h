#pragma once

#include <gtest/gtest.h>

#include <QModelIndex>
#include <QStringList>
#include <chrono>
#include <functional>

namespace driftmark {
class ReportsPanel;
}

namespace driftmark::testing {

// Runs the event loop until the condition holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The names the panel lists now, in its order.
QStringList ShownNames(const ReportsPanel& panel);

// Waits until the panel lists exactly these names, in this order; a failure says what it lists.
::testing::AssertionResult ListsInTime(const ReportsPanel& panel, const QStringList& expected);

// The row of a shown name, ready to be clicked or edited; invalid when it is not shown.
QModelIndex ShownItem(const ReportsPanel& panel, const QString& name);

}  // namespace driftmark::testing
