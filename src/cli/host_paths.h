#pragma once

#include <string>

#include "platform/platform.h"

namespace driftmark {

// The program path of a file or folder that the user names by a host path, relative to the
// current folder or absolute. The folders on the way are resolved, links and ".." included, as
// they really lie; the last name is kept as it is, so that a file is never written through a
// link of that name. Throws CommandError when the path lies on no drive.
std::string ProgramPathOf(Platform& platform, const std::string& hostPath);

// Whether two program paths name one file, however reached: the same name in one folder seen
// under two paths (a bind mount), or one file (device and inode) under two names.
bool NameOneFile(Platform& platform, const std::string& programPath, const std::string& otherPath);

// The host path of a program path, as results and messages name it; the text as it is when it
// names no drive.
std::string HostPathOf(Platform& platform, const std::string& programPath);

// A host path as standard output prints it, on one line: each control byte and backslash
// written as the character U+F000 plus the byte, as the program's files write names, so that
// a name holding a line break neither breaks the line nor is lost.
std::string PrintedPath(const std::string& hostPath);

}  // namespace driftmark
