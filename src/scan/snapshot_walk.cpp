#include "scan/snapshot_walk.h"

#include "platform/checksum.h"
#include "platform/io_error.h"
#include "scan/status_texts.h"
#include "snapshot/dated_name.h"
#include "snapshot/snapshot_record.h"
#include "snapshot/snapshot_record_file.h"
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

// Walks the drive into the snapshot's lines; the file is named only by the caller, once whole.
WalkCounts WriteSnapshot(Platform& platform, ScanHost& host, const std::string& drivePath, const IgnoreRules& rules,
                         TextWriter& file) {
  Result<DiskSpace> space = platform.DiskFreeSpace(drivePath);
  std::uint64_t used = space ? space->Used() : 0;
  SnapshotWriter writer(file);
  writer.WriteUsedBytes(used);
  SnapshotRecorder recorder(writer, host);
  ProgressMeter progress(host, used, 50);
  CancelPoll poll(host);
  return WalkDrive(platform, drivePath, recorder, progress, poll, rules);
}

// The record beside the named snapshot. Both or neither: a snapshot whose record cannot be
// written is removed, as a snapshot that cannot be written whole is.
void WriteRecord(Platform& platform, const std::string& snapshotPath, SnapshotRecord record) {
  std::size_t folderEnd = snapshotPath.rfind('\\') + 1;
  try {
    TextWriter file(platform.CreateNewFile(snapshotPath.substr(0, folderEnd),
                                           RecordPathOf(snapshotPath.substr(folderEnd)), NameTaken::kReplaced));
    file.Append(SnapshotRecordText(record));
    file.Close();
  } catch (const IoError& error) {
    Result<void> removed = platform.DeleteFile(snapshotPath);
    if (removed || removed.Error().Missing()) throw;
    throw IoError(error.Path(), error.Reason() + "; the snapshot " + snapshotPath +
                                    " that it belongs to cannot be removed either: " +
                                    IoError(snapshotPath, removed.Error()).Reason());
  }
}

SnapshotRecord RecordOf(Platform& platform, const std::string& drivePath, const Checksum& checksum,
                        const WalkCounts& counts, const IgnoreRules& rules) {
  SnapshotRecord record{checksum.Length(), checksum.Text(), drivePath, IdentityOfDrive(platform, drivePath), {}, rules};
  for (const UnreadFolder& folder : counts.unreadFolders) record.notReadFully.push_back({folder.path, folder.error.number});
  return record;
}

}  // namespace

SnapshotOutcome TakeSnapshot(Platform& platform, ScanHost& host, const std::string& drivePath,
                             const std::string& snapshotDir, const IgnoreRules& rules) {
  host.SetStopRequested(false);
  if (!platform.DirectoryExists(snapshotDir)) platform.CreateDirectory(snapshotDir);
  std::unique_ptr<NewFile> created =
      platform.CreateNewFile(snapshotDir, SnapshotName(drivePath.empty() ? '-' : drivePath[0], platform.Now()));
  NewFile& snapshot = *created;
  host.SetProgressRange(1, ProgressMeter::kUnits);
  // Until it is closed, the file has no name: one that is cancelled or fails (or a program
  // that is killed) leaves nothing that a later comparison could take for a whole snapshot.
  Checksum checksum;
  TextWriter file(std::make_unique<ChecksummedOutput>(std::move(created), checksum));
  SnapshotOutcome outcome;
  try {
    outcome.counts = WriteSnapshot(platform, host, drivePath, rules, file);
    if (!outcome.counts.cancelled) {
      file.Close();
      outcome.path = snapshot.Path();
      WriteRecord(platform, outcome.path, RecordOf(platform, drivePath, checksum, outcome.counts, rules));
    }
  } catch (const IoError&) {
    host.SetProgressPosition(1);
    throw;
  }
  const WalkCounts& counts = outcome.counts;
  host.ShowProgressCaption(100);
  host.SetProgressPosition(1);
  host.ShowStatus(FinishedScanningText(drivePath, counts.folders, counts.files, counts.unreadFolders.size()));
  if (counts.cancelled) host.ShowStatus(AbortedScanningText(drivePath));
  host.SetStopRequested(counts.cancelled);
  return outcome;
}

}  // namespace driftmark
