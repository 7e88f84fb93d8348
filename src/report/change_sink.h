#pragma once

#include <string_view>

namespace driftmark {

// What a change is, as a stream of events names it.
enum class ChangeAction { kCreated, kUpdated, kDeleted };

// Told of each entry that a comparison lists, as it finds it: modified and deleted entries
// while the snapshot is read, new ones once what is left over is known. Paths are program
// paths ("C:\a\b.txt"; a folder's ends with a backslash). before and now are details lines as
// a snapshot writes them: before the stored one (of a modified or deleted file), now the
// file's present one (of a new or modified file); empty for a folder, or where a new file
// can no longer be looked up. changed is what a modified file's entry says after "Changed: ",
// where the snapshot has a deep record and the file's deep fields differ; else empty.
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  virtual void Found(ChangeAction action, std::string_view path, std::string_view before, std::string_view now,
                     std::string_view changed) = 0;
};

}  // namespace driftmark
