#pragma once

#include <QStringList>

namespace driftmark {

// The abbreviated help, one item a line; an empty item is an empty line.
QStringList HelpTextLines();

}  // namespace driftmark
