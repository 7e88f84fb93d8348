#include "platform/name_mapping.h"

#include <algorithm>
#include <array>

namespace driftmark {
namespace {

constexpr bool NeedsMapping(unsigned char byte) { return byte == '\\' || (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F; }

// UTF-8 of U+F000 + b is EF, 80 + (b >> 6), 80 + (b & 3F).
constexpr unsigned char kLead = 0xEF;

constexpr bool Maps(unsigned char byte) { return NeedsMapping(byte) || byte == kLead; }

// The byte that the three bytes at text[i] stand for when read back, or -1. A host name may
// itself hold such a form (U+F00A, say); its lead byte EF is then mapped as U+F0EF too, so
// that no two host names share a program form.
int MappedByteAt(std::string_view text, std::size_t i) {
  if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != kLead) return -1;
  auto second = static_cast<unsigned char>(text[i + 1]);
  auto third = static_cast<unsigned char>(text[i + 2]);
  if ((second & 0xFC) != 0x80 || (third & 0xC0) != 0x80) return -1;
  int byte = ((second & 0x03) << 6) | (third & 0x3F);
  return Maps(static_cast<unsigned char>(byte)) ? byte : -1;
}

void AppendMapped(std::string& name, unsigned char byte) {
  name += static_cast<char>(kLead);
  name += static_cast<char>(0x80 | (byte >> 6));
  name += static_cast<char>(0x80 | (byte & 0x3F));
}

// Most names hold no byte that the mapping touches, and pass as they are in one copy; a table
// tells those bytes at one look-up each.
constexpr std::array<bool, 256> kMayChange = [] {
  std::array<bool, 256> mayChange{};
  for (int byte = 0; byte < 256; ++byte) mayChange[byte] = Maps(static_cast<unsigned char>(byte));
  return mayChange;
}();

bool MayChange(char byte) { return kMayChange[static_cast<unsigned char>(byte)]; }

}  // namespace

bool ProgramFormMaps(unsigned char byte) { return Maps(byte); }

std::string ProgramName(std::string_view hostName) {
  std::string name;
  AssignProgramName(name, hostName);
  return name;
}

void AssignProgramName(std::string& name, std::string_view hostName) {
  if (std::none_of(hostName.begin(), hostName.end(), MayChange)) {
    name.assign(hostName);
    return;
  }
  name.clear();
  name.reserve(hostName.size());
  for (std::size_t i = 0; i < hostName.size(); ++i) {
    auto byte = static_cast<unsigned char>(hostName[i]);
    if (NeedsMapping(byte) || MappedByteAt(hostName, i) >= 0) AppendMapped(name, byte);
    else name += static_cast<char>(byte);
  }
}

std::string HostName(std::string_view programName) {
  if (programName.find(static_cast<char>(kLead)) == std::string_view::npos) return std::string(programName);
  std::string name;
  name.reserve(programName.size());
  for (std::size_t i = 0; i < programName.size(); ++i) {
    int byte = MappedByteAt(programName, i);
    if (byte >= 0) {
      name += static_cast<char>(byte);
      i += 2;
    } else {
      name += programName[i];
    }
  }
  return name;
}

std::string HostPathUnder(const std::string& mountPoint, const std::vector<std::string>& names,
                          bool trailingSeparator) {
  std::string host = mountPoint == "/" ? "" : mountPoint;
  for (const std::string& name : names) host.append("/").append(HostName(name));
  if (host.empty() || trailingSeparator) host += "/";
  return host;
}

}  // namespace driftmark
