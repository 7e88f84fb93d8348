#include "scan/snapshot_walk.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/collation.h"
#include "platform/io_error.h"
#include "scan/status_texts.h"
#include "snapshot/dated_name.h"
#include "snapshot/details_line.h"

namespace driftmark {
namespace {

// Writes each folder's block: its "Directory: " line when entered, its files sorted when
// its listing ends. Only one folder's files are held at a time.
class SnapshotWriter : public WalkVisitor {
 public:
  SnapshotWriter(TextWriter& file, ScanHost& host) : file_(file), host_(host) {}

  void EnterFolder(const std::string& folderPath, bool isRoot) override {
    if (!isRoot) file_.WriteLine("");
    file_.Append("Directory: ");
    file_.WriteLine(folderPath);
    host_.ShowStatus(CurrentlyScanningText(folderPath));
  }

  // The records of earlier folders are overwritten, so that their names' buffers serve again.
  void VisitFile(const std::string&, const DirectoryRecord& record) override {
    if (count_ < files_.size()) files_[count_] = record;
    else files_.push_back(record);
    ++count_;
  }

  // A folder's files are sorted once, so comparing names directly costs less than keys.
  void EndFolder(const std::string& folderPath) override {
    auto end = files_.begin() + static_cast<std::ptrdiff_t>(count_);
    std::sort(files_.begin(), end,
              [](const DirectoryRecord& a, const DirectoryRecord& b) { return NameLess(a.name, b.name); });
    for (auto file = files_.begin(); file != end; ++file) {
      line_.assign("File: ").append(folderPath).append(file->name);
      file_.WriteLine(line_);
      line_.clear();
      AppendDetailsLine(line_, *file);
      file_.WriteLine(line_);
    }
    count_ = 0;
  }

 private:
  TextWriter& file_;
  ScanHost& host_;
  std::vector<DirectoryRecord> files_;
  std::size_t count_ = 0;  // files_ of the folder being listed
  std::string line_;
};

WalkCounts WriteSnapshot(Platform& platform, ScanHost& host, const std::string& drivePath, TextWriter& file) {
  std::optional<DiskSpace> space = platform.DiskFreeSpace(drivePath);
  std::uint64_t used = space ? space->Used() : 0;
  std::string usedLine;
  AppendNumber(usedLine, used);
  file.WriteLine(usedLine);
  file.WriteLine("");
  SnapshotWriter writer(file, host);
  ProgressMeter progress(host, used, 50);
  CancelPoll poll(host);
  WalkCounts counts = WalkDrive(platform, drivePath, writer, progress, poll);
  file.Close();
  return counts;
}

// Gives the snapshot written under a name of its own the name of the one it replaces.
void Replace(Platform& platform, const std::string& written, const std::string& replaced) {
  if (!platform.ReplaceFile(written, replaced)) throw IoError(replaced, errno);
}

}  // namespace

SnapshotOutcome TakeSnapshot(Platform& platform, ScanHost& host, const std::string& drivePath,
                             const std::string& snapshotDir) {
  host.SetStopRequested(false);
  if (!platform.DirectoryExists(snapshotDir)) platform.CreateDirectory(snapshotDir);
  SnapshotOutcome outcome;
  outcome.path = snapshotDir + SnapshotName(drivePath.empty() ? '-' : drivePath[0], platform.Now());
  // A snapshot of that name (taken earlier in the same second) gives way only to one written
  // whole: until then the walk writes under a name of its own. What has the name is opened as
  // for writing, so that a link of that name is refused as before, and left as it is.
  bool nameTaken = platform.FileExists(outcome.path);
  if (nameTaken) platform.CreateFile(outcome.path, true)->Close();
  std::string writtenPath = nameTaken ? outcome.path + ".partial" : outcome.path;
  host.SetProgressRange(1, ProgressMeter::kUnits);
  // A file that could not be created is not ours to delete.
  TextWriter file(platform.CreateFile(writtenPath, false));
  try {
    outcome.counts = WriteSnapshot(platform, host, drivePath, file);
    if (!outcome.counts.cancelled && writtenPath != outcome.path) Replace(platform, writtenPath, outcome.path);
  } catch (const IoError&) {
    // A half-written snapshot would later report everything after its last line as new.
    platform.DeleteFile(writtenPath);
    host.SetProgressPosition(1);
    throw;
  }
  const WalkCounts& counts = outcome.counts;
  host.ShowProgressCaption(100);
  host.SetProgressPosition(1);
  host.ShowStatus(FinishedScanningText(drivePath, counts.folders, counts.files));
  if (counts.cancelled) {
    platform.DeleteFile(writtenPath);
    host.ShowStatus(AbortedScanningText(drivePath));
  }
  host.SetStopRequested(counts.cancelled);
  return outcome;
}

}  // namespace driftmark
