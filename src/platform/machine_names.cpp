/*
 * Asks the C library for the host's name and, through one shared retry loop, for the account name
 * behind a user or group number.
 */
#include "platform/machine_names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace driftmark {
namespace {

// Calls lookup (getpwuid_r or getgrgid_r) with a buffer grown until the entry fits.
template <typename Entry, typename Lookup>
std::optional<std::string> NameFrom(Lookup lookup, char* Entry::*name) {
  Entry entry{};
  Entry* found = nullptr;
  // ERANGE means the entry did not fit: the buffer doubles from 1024 bytes to at most 1 MiB, after
  // which the answer is none.
  for (std::vector<char> buffer(1024); buffer.size() <= (1U << 20); buffer.resize(buffer.size() * 2)) {
    int error = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) continue;
    // A number without an account is no error: the call returns 0 and leaves found null.
    if (error != 0 || !found) return std::nullopt;
    // The entry's strings lie in buffer, so the name is copied before buffer is destroyed.
    return std::string(found->*name);
  }
  return std::nullopt;
}

}  // namespace

std::string MachineHostName() {
  // The last byte is kept from gethostname and stays zero, so even a truncated name is terminated.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::optional<std::string> UserNameOf(std::uint32_t uid) {
  return NameFrom<passwd>(
      [uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return getpwuid_r(uid, entry, buffer, size, found);
      },
      &passwd::pw_name);
}

std::optional<std::string> GroupNameOf(std::uint32_t gid) {
  return NameFrom<group>(
      [gid](group* entry, char* buffer, std::size_t size, group** found) {
        return getgrgid_r(gid, entry, buffer, size, found);
      },
      &group::gr_name);
}

}  // namespace driftmark
