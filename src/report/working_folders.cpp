#include "report/working_folders.h"

#include "platform/program_path.h"

namespace driftmark {

WorkingFolders WorkingFoldersIn(const std::string& workingFolder) {
  std::string folder = WithTrailingSeparator(workingFolder);
  return {folder + "Snapshots\\", folder + "Reports\\"};
}

}  // namespace driftmark
