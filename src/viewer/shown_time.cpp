/*
 * Brings a report's time and a file's time into a LocalTime, or gives an empty text where there is
 * none, so that a single overload does the formatting for all.
 */
#include "viewer/shown_time.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "platform/platform.h"
#include "report/report_index.h"
#include "report/report_values.h"

namespace driftmark {

QString ShownTime(const LocalTime& local) {
  QLocale locale;
  QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
  // Tested first because replacing "yy" within "yyyy" would double the year's letters.
  if (!dateFormat.contains(QStringLiteral("yyyy"))) dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  QDate date(local.year, local.month, local.day);
  // A leap second's 60 is shown as 59: QTime takes no second above 59 and would be invalid,
  // leaving the time of day empty.
  QTime clock(local.hour, local.minute, std::min(local.second, 59), local.millisecond);
  return locale.toString(date, dateFormat) + QLatin1Char(' ') + locale.toString(clock, QStringLiteral("HH:mm:ss.zzz"));
}

QString ShownTime(std::int64_t reportTime) {
  return reportTime == kNoTime ? QString() : ShownTime(CalendarTimeOf(reportTime));
}

QString ShownTime(const QDateTime& fileTime) {
  return fileTime.isValid() ? ShownTime(LocalTimeOf(fileTime.toMSecsSinceEpoch())) : QString();
}

}  // namespace driftmark
