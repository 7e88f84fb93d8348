/*
 * Turns folders and files into a snapshot's text and passes the same records, in the same order,
 * to an optional sink for deep lines. A caller runs BeginFolder, AddFile for each file, then
 * EndFolder. Files only gather in memory until EndFolder sorts and writes them.
 */
#include "snapshot/snapshot_writer.h"

#include "snapshot/deep_record.h"
#include "snapshot/details_line.h"
#include "snapshot/snapshot_format.h"

namespace driftmark {

void PlainDeepLines::Add(const std::string& folderPath, const DirectoryRecord& file) {
  line_.clear();
  AppendDeepLine(line_, folderPath, file.name, file.deep);
  file_.Append(line_);
}

SnapshotWriter::SnapshotWriter(TextWriter& file, DeepLineSink* deep) : file_(file), deep_(deep) {}

void SnapshotWriter::WriteUsedBytes(std::uint64_t usedBytes) {
  line_.clear();
  AppendNumber(line_, usedBytes);
  file_.WriteLine(line_);
  file_.WriteLine("");
}

void SnapshotWriter::BeginFolder(const std::string& folderPath, const DeepFields& deep) {
  if (anyFolder_) file_.WriteLine("");
  anyFolder_ = true;
  file_.Append(kFolderLabel);
  file_.WriteLine(folderPath);
  if (!deep_) return;
  folder_.deep = deep;
  // folder_ never gets a name, and the empty name is what tells the sink this is the folder
  // itself.
  deep_->Add(folderPath, folder_);
}

// The records of earlier folders are overwritten, so that their names' buffers serve again.
void SnapshotWriter::AddFile(const DirectoryRecord& record) {
  // Entries from count_ onward are leftovers: after folders of 5 and 2 files, files_ still holds 5
  // and only the first 2 count.
  if (count_ < files_.size()) files_[count_] = record;
  else files_.push_back(record);
  ++count_;
}

// The records stay where they are and only their names and places are sorted.
void SnapshotWriter::EndFolder(const std::string& folderPath) {
  for (std::size_t index : order_.Of(count_, [&](std::size_t i) -> std::string_view { return files_[i].name; })) {
    const DirectoryRecord& file = files_[index];
    file_.Append(kFileLabel);
    file_.Append(folderPath);
    file_.Append(file.name);
    file_.EndLine();
    line_.clear();
    AppendDetailsLine(line_, file, localTimes_);
    file_.WriteLine(line_);
    if (deep_) deep_->Add(folderPath, file);
  }
  // Without this reset the next folder would list these files again under its own path.
  count_ = 0;
}

}  // namespace driftmark
