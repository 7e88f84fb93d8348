#pragma once

#include <string>

#include "platform/platform.h"

namespace driftmark {

// The two folders that the program keeps its files in, inside its working folder (the one
// Platform::WorkingFolder chooses): the window and the command line use the same.
struct WorkingFolders {
  std::string snapshotDir;  // "...\Snapshots\"
  std::string reportDir;    // "...\Reports\"
};

WorkingFolders WorkingFoldersIn(const std::string& workingFolder);

// The drive letters that name a snapshot or report in the platform's working folders, by the
// names the program gives them ("Snap Of E on ...", "Changes Of E on ..."), or a drive's saved
// rules or deep record setting: the disks whose letters must stay theirs while they are away.
// Every letter where a folder that exists cannot be read, since its files cannot be told. A
// letter may come more than once. Throws IoError where the working folder cannot be found.
std::string LettersWithFiles(Platform& platform);

}  // namespace driftmark
