#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/records.h"
#include "snapshot/ignore_rules.h"

namespace driftmark {

// Asks the ignore rules of the entries of one folder at a time, as a walk lists them: the
// folder's path below the drive's root is taken once per folder, and nothing at all is built
// where there are no rules. One per thread.
class FolderRules {
 public:
  // rootLength: the length of the drive root's path ("C:\"), which every folder's begins with.
  FolderRules(const IgnoreRules& rules, std::size_t rootLength) : rules_(rules), rootLength_(rootLength) {}

  // The folder whose entries are asked of next: its program path, with its trailing backslash.
  void Enter(std::string_view folderPath) {
    if (!rules_.Empty()) folder_.assign(folderPath.substr(rootLength_));
  }
  bool LeavesOut(const DirectoryRecord& record) {
    if (rules_.Empty()) return false;
    path_.assign(folder_).append(record.name);
    return rules_.LeavesOut(path_, record.IsDirectory());
  }

 private:
  const IgnoreRules& rules_;
  std::size_t rootLength_;
  std::string folder_;
  std::string path_;
};

}  // namespace driftmark
