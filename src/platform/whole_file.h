#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace driftmark {

// Puts bytes in the place of the file at a host path in one step: they are written under a
// hidden temporary name in the same folder, flushed to disk and renamed over the file, so that
// a reader (or a power cut) sees the old file or the new one whole, never a part. Small files
// that others read while they change, such as a table of the program's, are written this way.
// A link of that name stays: the file it leads to is replaced, beside that file; a link that
// leads to no file is refused. Throws IoError naming the path and the reason; no temporary
// file is left.
void ReplaceFileWhole(const std::string& hostPath, std::string_view bytes);

// Makes a new file at a host path, whole, with the mode's permissions: written under a hidden
// temporary name, flushed and then linked to the path, which fails where the path is taken
// (by anything: a file, a link, a folder), so that nothing is ever written through a link
// or over a file. Throws IoError naming the path and the reason; no file is left.
void CreateFileWhole(const std::string& hostPath, std::string_view bytes, unsigned mode);

// The bytes of a small file at a host path; null when there is none. A FIFO or a device of
// that name is refused without being waited on. Throws IoError naming the path and the
// reason when it cannot be read, is no regular file or holds more than maxBytes.
std::optional<std::string> ReadFileWhole(const std::string& hostPath, std::size_t maxBytes);

}  // namespace driftmark
