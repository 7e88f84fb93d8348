#pragma once

#include <string>

namespace driftmark {

// The two folders that the program keeps its files in, inside its working folder (the one
// Platform::WorkingFolder chooses): the window and the command line use the same.
struct WorkingFolders {
  std::string snapshotDir;  // "...\Snapshots\"
  std::string reportDir;    // "...\Reports\"
};

WorkingFolders WorkingFoldersIn(const std::string& workingFolder);

}  // namespace driftmark
