#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/local_times.h"
#include "platform/name_order.h"
#include "platform/records.h"
#include "platform/text_file.h"

namespace driftmark {

// Where a snapshot's writer gives each folder's and file's deep fields, in the snapshot's order.
class DeepLineSink {
 public:
  virtual ~DeepLineSink() = default;
  // A file of the folder whose path is given (with its trailing backslash); the folder itself
  // where the file's name is empty.
  virtual void Add(const std::string& folderPath, const DirectoryRecord& file) = 0;
};

// Writes each file's deep line as it is given.
class PlainDeepLines : public DeepLineSink {
 public:
  explicit PlainDeepLines(TextWriter& file) : file_(file) {}
  void Add(const std::string& folderPath, const DirectoryRecord& file) override;

 private:
  TextWriter& file_;
  std::string line_;
};

// Writes the lines of a snapshot: the drive's used bytes and an empty line, then a block per
// folder in the order they are begun: its "Directory: " line (after an empty line, but for
// the first), then its files sorted by name, a "File: " line and a details line each. Only
// one folder's files are held at a time. Given where deep lines go, gives each folder's and
// file's there too, in the same order.
class SnapshotWriter {
 public:
  explicit SnapshotWriter(TextWriter& file, DeepLineSink* deep = nullptr);

  void WriteUsedBytes(std::uint64_t usedBytes);
  // folderPath ends with a backslash; deep: the folder's own fields.
  void BeginFolder(const std::string& folderPath, const DeepFields& deep);
  // A file (anything but a folder) of the folder begun last.
  void AddFile(const DirectoryRecord& record);
  // Writes the files of the folder begun last.
  void EndFolder(const std::string& folderPath);

 private:
  TextWriter& file_;
  DeepLineSink* deep_;
  bool anyFolder_ = false;
  DirectoryRecord folder_;  // the folder begun last, nameless, for its deep line
  std::vector<DirectoryRecord> files_;
  std::size_t count_ = 0;  // files_ of the folder begun last
  FolderNameOrder order_;
  std::string line_;
  LocalTimes localTimes_;
};

}  // namespace driftmark
