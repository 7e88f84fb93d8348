#include "platform/name_mapping.h"

namespace driftmark {
namespace {

bool NeedsMapping(unsigned char byte) { return byte == '\\' || (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F; }

// UTF-8 of U+F000 + b is EF, 80 + (b >> 6), 80 + (b & 3F); U+F000..U+F07F needs lead EF 80/81.
constexpr unsigned char kLead = 0xEF;

}  // namespace

std::string ProgramName(std::string_view hostName) {
  std::string name;
  name.reserve(hostName.size());
  for (unsigned char byte : hostName) {
    if (NeedsMapping(byte)) {
      name += static_cast<char>(kLead);
      name += static_cast<char>(0x80 | (byte >> 6));
      name += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      name += static_cast<char>(byte);
    }
  }
  return name;
}

std::string HostName(std::string_view programName) {
  std::string name;
  name.reserve(programName.size());
  for (std::size_t i = 0; i < programName.size(); ++i) {
    auto lead = static_cast<unsigned char>(programName[i]);
    if (lead == kLead && i + 2 < programName.size()) {
      auto second = static_cast<unsigned char>(programName[i + 1]);
      auto third = static_cast<unsigned char>(programName[i + 2]);
      unsigned char byte = static_cast<unsigned char>(((second & 0x3F) << 6) | (third & 0x3F));
      if ((second == 0x80 || second == 0x81) && (third & 0xC0) == 0x80 && NeedsMapping(byte)) {
        name += static_cast<char>(byte);
        i += 2;
        continue;
      }
    }
    name += static_cast<char>(lead);
  }
  return name;
}

}  // namespace driftmark
