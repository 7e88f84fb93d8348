#pragma once

#include <string>

namespace driftmark::bench {

// Writes out everything that waits to be written (sync), so that no measured run pays for
// the writeback of what ran before it.
void WriteOutPendingWrites();

// Empty where DropPageCache may work; else why it cannot (it needs root, and a writable
// /proc/sys/vm/drop_caches).
std::string WhyPageCacheCannotBeDropped();

// Writes out what waits, then drops the clean page cache and the cached folder entries and
// inodes, as `sync; echo 3 > /proc/sys/vm/drop_caches` does. Throws std::runtime_error
// when the kernel refuses.
void DropPageCache();

}  // namespace driftmark::bench
