#pragma once

#include <cstdint>

namespace driftmark {

// Milliseconds of a monotonic clock that advances by the kernel's tick (a few milliseconds):
// read from memory the kernel keeps, without asking the hardware clock, so that a scan can
// read it after every entry.
std::int64_t CoarseMilliseconds();

}  // namespace driftmark
