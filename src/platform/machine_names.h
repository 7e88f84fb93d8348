#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace driftmark {

// The names this machine goes by, for events that a central log keys on.

// The machine's own name (gethostname); empty where it cannot be told.
std::string MachineHostName();
// The name of the user or group of that number, as the account databases (NSS) give it now;
// none for a number that no account has.
std::optional<std::string> UserNameOf(std::uint32_t uid);
std::optional<std::string> GroupNameOf(std::uint32_t gid);

}  // namespace driftmark
