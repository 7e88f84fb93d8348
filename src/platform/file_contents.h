#pragma once

#include <functional>
#include <string_view>

#include "platform/folder.h"

namespace driftmark {

// Reads the regular file named in the folder of an open descriptor, as Folder::ReadContents.
Result<ContentsRead> ReadFileContents(int folderDescriptor, const char* name,
                                      const std::function<void(std::string_view)>& consume);

}  // namespace driftmark
