#include "snapshot/snapshot_writer.h"

#include <algorithm>

#include "platform/collation.h"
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

void SnapshotWriter::BeginFolder(const std::string& folderPath) {
  if (anyFolder_) file_.WriteLine("");
  anyFolder_ = true;
  file_.Append(kFolderLabel);
  file_.WriteLine(folderPath);
}

// The records of earlier folders are overwritten, so that their names' buffers serve again.
void SnapshotWriter::AddFile(const DirectoryRecord& record) {
  if (count_ < files_.size()) files_[count_] = record;
  else files_.push_back(record);
  ++count_;
}

// A folder's files are sorted once, so comparing names directly costs less than keys; the
// records stay where they are and only their names and places are sorted.
void SnapshotWriter::EndFolder(const std::string& folderPath) {
  order_.clear();
  for (std::uint32_t i = 0; i < count_; ++i) order_.push_back({Sortable(files_[i].name), i});
  std::sort(order_.begin(), order_.end(), [](const Place& a, const Place& b) { return SortableLess(a.name, b.name); });
  for (const Place& place : order_) {
    const DirectoryRecord& file = files_[place.index];
    file_.Append(kFileLabel);
    file_.Append(folderPath);
    file_.Append(file.name);
    file_.EndLine();
    line_.clear();
    AppendDetailsLine(line_, file, localTimes_);
    file_.WriteLine(line_);
    if (deep_) deep_->Add(folderPath, file);
  }
  count_ = 0;
}

}  // namespace driftmark
