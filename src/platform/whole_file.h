#pragma once

#include <string>
#include <string_view>

namespace driftmark {

// Puts bytes in the place of the file at a host path in one step: they are written under a
// hidden temporary name in the same folder, flushed to disk and renamed over the file, so that
// a reader (or a power cut) sees the old file or the new one whole, never a part. Small files
// that others read while they change, such as a table of the program's or a metrics file, are
// written this way. Throws IoError naming the path and the reason; no temporary file is left.
void ReplaceFileWhole(const std::string& hostPath, std::string_view bytes);

}  // namespace driftmark
