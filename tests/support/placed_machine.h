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
  // Where set, the mount table shows only the root file system and the mounts that hold this
  // folder or lie in it: the disks that other processes mount and unmount meanwhile take no
  // letters, so they can neither shift the test's letters nor use up the letters to Z:.
  std::string mountsWithin;

 protected:
  std::string ExecutableFolder() override { return executableFolder; }
  std::string MountTable() override;
};

}  // namespace driftmark::testing
