#pragma once

#include <optional>
#include <string_view>

#include "platform/folder.h"
#include "platform/result.h"

namespace driftmark {

// A listing or look-up refused for want of permission (closed to us by its owner's choice),
// or one of an entry deleted or replaced by a link while it was walked: passed by, never an
// error of the folder.
bool IsPassedBy(SystemError error);

// Looks up an entry that a folder's listing gave. Where the system failed to tell it (an I/O
// error, a damaged inode), the entry is left out as one that cannot be told is, and the
// folder's failure is noted unless one is already: its entries are then not all recorded.
LookupStatus LookUpListed(Folder& folder, std::string_view hostName, DirectoryRecord& record,
                          std::optional<SystemError>& failure);

}  // namespace driftmark
