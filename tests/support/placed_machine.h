#pragma once

#include <string>

#include "platform/linux_platform.h"
#include "report/working_folders.h"

namespace driftmark::testing {

// This machine's own platform, its drives and mounts included, with the executable placed in
// a test's folder: the working folder, and the letter table in it, are the test's, and the
// letters kept for disks away are those its snapshots and reports name, as in the program.
class PlacedMachine : public LinuxPlatform {
 public:
  PlacedMachine() : LinuxPlatform(driftmark::LettersWithFiles) {}

  std::string executableFolder;

 protected:
  std::string ExecutableFolder() override { return executableFolder; }
};

}  // namespace driftmark::testing
