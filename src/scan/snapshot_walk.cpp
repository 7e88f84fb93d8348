#include "scan/snapshot_walk.h"

#include "platform/io_error.h"
#include "scan/status_texts.h"
#include "snapshot/dated_name.h"
#include "snapshot/snapshot_writer.h"

namespace driftmark {
namespace {

// Hands the walk's folders and files to the snapshot's writer, and names each folder entered.
class SnapshotRecorder : public WalkVisitor {
 public:
  SnapshotRecorder(SnapshotWriter& writer, ScanHost& host) : writer_(writer), host_(host) {}

  void EnterFolder(const std::string& folderPath, bool) override {
    writer_.BeginFolder(folderPath);
    host_.ShowStatus(CurrentlyScanningText(folderPath));
  }
  void VisitFile(const std::string&, const DirectoryRecord& record) override { writer_.AddFile(record); }
  void EndFolder(const std::string& folderPath) override { writer_.EndFolder(folderPath); }

 private:
  SnapshotWriter& writer_;
  ScanHost& host_;
};

WalkCounts WriteSnapshot(Platform& platform, ScanHost& host, const std::string& drivePath, TextWriter& file) {
  Result<DiskSpace> space = platform.DiskFreeSpace(drivePath);
  std::uint64_t used = space ? space->Used() : 0;
  SnapshotWriter writer(file);
  writer.WriteUsedBytes(used);
  SnapshotRecorder recorder(writer, host);
  ProgressMeter progress(host, used, 50);
  CancelPoll poll(host);
  WalkCounts counts = WalkDrive(platform, drivePath, recorder, progress, poll);
  file.Close();
  return counts;
}

// Gives the snapshot written under a name of its own the name of the one it replaces.
void Replace(Platform& platform, const std::string& written, const std::string& replaced) {
  Result<void> replacedWhole = platform.ReplaceFile(written, replaced);
  if (!replacedWhole) throw IoError(replaced, replacedWhole.Error());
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
