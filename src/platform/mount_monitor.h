#pragma once

#include <memory>

#include "platform/platform.h"

namespace driftmark {

// The kernel's word that the mount table changed, through libmount's monitor; null where the
// system offers none.
std::unique_ptr<MountWatch> WatchKernelMounts();

}  // namespace driftmark
