#pragma once

#include <QString>
#include <cstdint>

#include "platform/records.h"

class QDateTime;

namespace driftmark {

// One style for every date and time that the program shows in texts of its own (the change
// viewer, the reports panel, the properties of a file): the locale's short date with the year
// in full ("12/18/26" names no century), and the time of day in 24 hours to the millisecond
// ("12/18/2026 04:31:05.005" in the United States). The snapshot's and report's own lines, and
// the snapshot's time beside the drive box, keep the forms of their own.
QString ShownTime(const LocalTime& local);
// A calendar time of a report (ReadDateAndTime); empty when unknown.
QString ShownTime(std::int64_t reportTime);
// A file's time as the system tells it, in local time as the program reads every file time;
// empty when the file system does not record it.
QString ShownTime(const QDateTime& fileTime);

}  // namespace driftmark
