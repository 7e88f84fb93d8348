#pragma once

#include <string>

#include "platform/linux_platform.h"

namespace driftmark::testing {

// This machine's own platform, its drives and mounts included, with the executable placed in
// a test's folder: the working folder, and the letter table in it, are the test's.
class PlacedMachine : public LinuxPlatform {
 public:
  std::string executableFolder;

 protected:
  std::string ExecutableFolder() override { return executableFolder; }
};

}  // namespace driftmark::testing
