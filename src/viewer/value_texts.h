#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

#include "report/report_index.h"

namespace driftmark {

// A name or path of a report (the program's form) as the user's file system names it.
QString ShownName(std::string_view programName);
// A size in bytes with the locale's digit groups; empty when unknown.
QString ShownSize(const FileValues& values);
// What a modified file's "Changed: " line names, its items joined by separator.
QString ShownChanges(std::string_view changed, const QString& separator);
// What the report's closing part says of a folder: "not read fully" or "not checked".
QString ShownNoteKind(const FolderNote& note);
// Bytes as the locale writes a data size ("1.5 MB").
QString ShownBytes(std::uint64_t bytes);

}  // namespace driftmark
