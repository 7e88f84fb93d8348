#pragma once

#include <optional>
#include <string_view>

#include "platform/folder.h"
#include "platform/result.h"

namespace driftmark {

// Looks up an entry that a folder's listing gave. An entry gone before its look-up is left
// out, as it is no longer there. Where the system did not tell it (permission refused, an I/O
// error, a damaged inode), the entry is left out as one that cannot be told is, and the
// folder's failure is noted unless one is already: its entries are then not all recorded.
LookupStatus LookUpListed(Folder& folder, std::string_view hostName, DirectoryRecord& record,
                          std::optional<SystemError>& failure);

}  // namespace driftmark
