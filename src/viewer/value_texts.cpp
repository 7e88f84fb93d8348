/*
 * Turns a report's values into the viewer's texts, with numbers in the default locale's form and
 * names decoded as Qt decodes file names.
 */
#include "viewer/value_texts.h"

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <algorithm>

#include "platform/name_mapping.h"
#include "report/deep_change_items.h"

namespace driftmark {

QString ShownName(std::string_view programName) {
  std::string host = HostName(programName);
  return QFile::decodeName(QByteArray(host.data(), static_cast<qsizetype>(host.size())));
}

QString ShownSize(const FileValues& values) {
  // A known size of 0 is shown as 0; only an unknown one is left empty.
  if (!values.sizeKnown) return {};
  return QLocale().toString(static_cast<qulonglong>(values.size));
}

// A link target's bytes stand in the line as they are, but for control bytes: decoded as names are.
QString ShownChanges(std::string_view changed, const QString& separator) {
  QStringList items;
  // Each item is decoded by itself and joined afterwards, so the separator does not pass through
  // the decoding.
  for (const DeepChangeItem& item : DeepChangeItems(changed))
    items << QFile::decodeName(QByteArray(item.text.data(), static_cast<qsizetype>(item.text.size())));
  return items.join(separator);
}

QString ShownNoteKind(const FolderNote& note) {
  // Every kind but kNotReadFully reads as "not checked", and so would a kind added later.
  return note.kind == FolderNoteKind::kNotReadFully ? QStringLiteral("not read fully") : QStringLiteral("not checked");
}

QString ShownBytes(std::uint64_t bytes) {
  // Capped before the cast, as a count above INT64_MAX would turn negative in the signed type.
  return QLocale().formattedDataSize(static_cast<qint64>(std::min<std::uint64_t>(bytes, INT64_MAX)));
}

}  // namespace driftmark
