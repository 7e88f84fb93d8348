/*
 * Turns the kernel's coarse monotonic time into whole milliseconds: 2 s and 345678901 ns give
 * 2345.
 */
#include "platform/coarse_clock.h"

#include <time.h>

namespace driftmark {

std::int64_t CoarseMilliseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace driftmark
