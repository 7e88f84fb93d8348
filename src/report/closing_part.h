#pragma once

#include <vector>

#include "platform/text_file.h"
#include "scan/drive_walk.h"

namespace driftmark {

// The closing part of a report, after its sections, written only when listings of the drive
// failed: a heading "Folders Not Read Fully", a line that says what that means for the
// sections and an empty line, then for each folder its path, the reason indented by 20
// blanks, and an empty line.
// A report whose new and deleted files leave such folders out must not look complete.
void WriteUnreadFolders(TextWriter& report, const std::vector<UnreadFolder>& folders);

}  // namespace driftmark
