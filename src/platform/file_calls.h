#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace driftmark {

// System calls that the program's file writers share.

// Writes all of bytes to a descriptor, again where a write was interrupted or short. Throws
// IoError naming path (the file as the user knows it) and the reason.
void WriteAll(int descriptor, std::string_view bytes, const std::string& path);

// Gives an entry of one folder a name in another (or the same), never in the place of an
// existing entry: then EEXIST. A file system without no-replace renames gets a hard link and
// an unlink, which fail on an existing name too.
Result<void> RenameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

// The text of a small file that the kernel makes (/proc, /sys); empty where it cannot be read.
std::string ReadWholeFile(const char* path);

}  // namespace driftmark
