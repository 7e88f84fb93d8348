#pragma once

#include <QStringList>

namespace driftmark {

// The abbreviated help, one item a line; an empty item is an empty line. It names the folders
// where the program keeps its snapshots and reports (host paths).
QStringList HelpTextLines(const QString& snapshotsFolder, const QString& reportsFolder);

}  // namespace driftmark
