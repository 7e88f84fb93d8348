#pragma once

#include <QStringList>

namespace driftmark {

// The abbreviated help, one item a line.
QStringList HelpTextLines();

}  // namespace driftmark
