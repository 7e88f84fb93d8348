#include "snapshot/snapshot_writer.h"

#include <algorithm>

#include "platform/collation.h"
#include "snapshot/details_line.h"
#include "snapshot/snapshot_format.h"

namespace driftmark {

SnapshotWriter::SnapshotWriter(TextWriter& file) : file_(file) {}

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

// A folder's files are sorted once, so comparing names directly costs less than keys.
void SnapshotWriter::EndFolder(const std::string& folderPath) {
  auto end = files_.begin() + static_cast<std::ptrdiff_t>(count_);
  std::sort(files_.begin(), end,
            [](const DirectoryRecord& a, const DirectoryRecord& b) { return NameLess(a.name, b.name); });
  for (auto file = files_.begin(); file != end; ++file) {
    line_.assign(kFileLabel).append(folderPath).append(file->name);
    file_.WriteLine(line_);
    line_.clear();
    AppendDetailsLine(line_, *file);
    file_.WriteLine(line_);
  }
  count_ = 0;
}

}  // namespace driftmark
