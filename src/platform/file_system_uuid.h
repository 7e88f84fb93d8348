#pragma once

#include <string>

namespace driftmark {

// The UUID of the file system on a block device (a mount's source, such as /dev/sdb1), read
// by libblkid, or where the device cannot be read (no root), as udev names it in
// /dev/disk/by-uuid. Empty for a source that is no block device, or where neither tells one.
std::string FileSystemUuid(const std::string& source);

}  // namespace driftmark
