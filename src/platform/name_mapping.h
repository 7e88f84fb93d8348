#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace driftmark {

// A host name may hold a backslash or a control byte, which would break the program's
// one-entry-per-line files or its separator. Each such byte b travels inside the
// program as the character U+F000 + b (UTF-8), and turns back into b at the host. A name
// that already holds such a character has its first byte (EF) mapped the same way, so two
// host names never share a program form.

// Whether the program's form writes this host byte as the character U+F000 + byte: a
// backslash, a control byte, or the first byte (EF) of a name's own such character.
bool ProgramFormMaps(unsigned char byte);

// Host bytes of one name to the program's form.
std::string ProgramName(std::string_view hostName);
// The same into name, whose buffer serves again: a walk names millions of entries.
void AssignProgramName(std::string& name, std::string_view hostName);
// The program's form of a name or path piece back to host bytes.
std::string HostName(std::string_view programName);
// The host path of a path's names on a drive mounted at mountPoint: "/mnt/d/a/b", with a
// trailing "/" for a folder (trailingSeparator) or the root of "/".
std::string HostPathUnder(const std::string& mountPoint, const std::vector<std::string>& names,
                          bool trailingSeparator);

}  // namespace driftmark
