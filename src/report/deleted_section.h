#pragma once

#include <cstdint>

#include "platform/text_file.h"
#include "report/change_list.h"

namespace driftmark {

// The "Deleted Files/Directories" section: the pairs of deleted in path order, a folder by its
// path alone, a file with the values of its stored details line. Returns the entries listed.
std::int64_t WriteDeletedSection(TextWriter& report, const ChangeList& deleted);

}  // namespace driftmark
