#pragma once

#include <string_view>
#include <vector>

#include "snapshot/deep_record.h"

namespace driftmark {

// What a change is, as a stream of events names it.
enum class ChangeAction { kCreated, kUpdated, kDeleted };

// Where the snapshot has a deep record: an entry's deep fields as recorded (of a modified or
// deleted file) and as they are now (of a new or modified file, once looked up), each null
// where there is none, and what differs between the two (of a modified file).
struct DeepState {
  const DeepFields* recorded = nullptr;
  const DeepFields* now = nullptr;
  const std::vector<DeepChange>* changed = nullptr;
};

// An entry's details lines as a snapshot writes them: before the stored one (of a modified or
// deleted file), now the file's present one (of a new or modified file); empty for a folder,
// or where a new file can no longer be looked up.
struct DetailsLines {
  std::string_view before = {};
  std::string_view now = {};
};

// Told of each entry that a comparison lists, as it finds it: modified and deleted entries
// while the snapshot is read, new ones once what is left over is known. Paths are program
// paths ("C:\a\b.txt"; a folder's ends with a backslash). deep is empty where the snapshot
// has no deep record.
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  virtual void Found(ChangeAction action, std::string_view path, const DetailsLines& details,
                     const DeepState& deep) = 0;
};

}  // namespace driftmark
