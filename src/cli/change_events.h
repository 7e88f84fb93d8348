#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive.h"
#include "platform/local_times.h"
#include "platform/text_file.h"
#include "report/change_sink.h"

namespace driftmark {

// One JSON object per line (NDJSON) for each change, written as the comparison finds it, for
// log shippers. Fields are named as the Elastic Common Schema names them where one fits:
// @timestamp (when the line was found), host.name, ecs.version, event.kind, event.category,
// event.type, event.action (created, updated, deleted), file.path (the host path, where the
// drive is mounted here), file.type (file, dir, or symlink where the deep fields tell),
// file.size, file.mtime and file.created (ISO 8601 local time with its offset), and where the
// snapshot has a deep record file.mode, uid, gid, owner, group, inode, ctime, target_path and
// hash.sha256: the values as they are now, or, for a deleted file, as the snapshot recorded
// them. Beside them under "driftmark": the drive-form path, the drive's letter and mount
// point, the attribute code, an XXH3 digest (hash.xxh3), "old", a modified file's recorded
// values, and "changed", what its deep record shows changed. Names are written by JsonNameText.
class ChangeEventLines : public ChangeSink {
 public:
  // Where the values of a line go: the object whose names ECS gives, or ours beside it.
  struct JsonObjects {
    nlohmann::ordered_json& ecs;
    nlohmann::ordered_json& ours;
  };

  // drives: where each letter is mounted now, for the host paths.
  // clock: the time now, which stamps each line as it is found.
  ChangeEventLines(OutputFile& out, std::vector<Drive> drives, std::function<LocalTime()> clock);

  void Found(ChangeAction action, std::string_view path, const DetailsLines& details,
             const DeepState& deep) override;
  // Writes what is held back: lines go out in blocks.
  void Flush();

 private:
  using AccountNames = std::map<std::uint32_t, std::optional<std::string>>;

  const Drive* DriveOf(std::string_view path) const;
  void AddDeepValues(const JsonObjects& into, const DeepFields& deep);
  // An account's name, looked up once per run.
  static const std::optional<std::string>& NameOf(AccountNames& names, std::uint32_t number,
                                                  std::optional<std::string> (*lookUp)(std::uint32_t));

  OutputFile& out_;
  std::vector<Drive> drives_;
  std::function<LocalTime()> clock_;
  std::string hostName_;
  AccountNames userNames_, groupNames_;
  LocalTimes zone_;  // the zone of the run, read once
  std::string pending_;
};

}  // namespace driftmark
