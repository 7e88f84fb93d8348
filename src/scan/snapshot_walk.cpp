#include "scan/snapshot_walk.h"

#include <optional>
#include <vector>

#include "platform/checksum.h"
#include "platform/io_error.h"
#include "scan/digested_deep_lines.h"
#include "scan/status_texts.h"
#include "snapshot/dated_name.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_record.h"
#include "snapshot/snapshot_record_file.h"
#include "snapshot/snapshot_writer.h"

namespace driftmark {
namespace {

// Hands the walk's folders and files to the snapshot's writer, and names each folder entered.
class SnapshotRecorder : public WalkVisitor {
 public:
  SnapshotRecorder(SnapshotWriter& writer, ScanHost& host, bool deep, DigestedDeepLines* digested)
      : writer_(writer), host_(host), deep_(deep), digested_(digested) {}

  void EnterFolder(const std::string& folderPath, bool, const std::shared_ptr<Folder>& folder) override {
    writer_.BeginFolder(folderPath);
    if (digested_) digested_->EnterFolder(folder);
    host_.ShowStatus(CurrentlyScanningText(folderPath));
  }
  void VisitFile(const std::string&, const DirectoryRecord& record) override { writer_.AddFile(record); }
  void EndFolder(const std::string& folderPath, bool) override { writer_.EndFolder(folderPath); }
  bool WantsLinkTargets() const override { return deep_; }

 private:
  SnapshotWriter& writer_;
  ScanHost& host_;
  bool deep_;
  DigestedDeepLines* digested_;
};

// The deep record, written as the walk goes beside the snapshot and, like it, without a name
// until it is whole; it takes its name from the snapshot's once that one is named.
class DeepRecordFile {
 public:
  DeepRecordFile(Platform& platform, ScanHost& host, const std::string& snapshotDir, const std::string& snapshotName,
                 std::optional<DigestKind> contents) {
    std::unique_ptr<NewFile> created =
        platform.CreateNewFile(snapshotDir, DeepRecordPathOf(snapshotName), NameTaken::kReplaced);
    file_ = created.get();
    writer_.emplace(std::make_unique<ChecksummedOutput>(std::move(created), checksum_));
    writer_->Append(DeepRecordHead());
    if (contents) digested_ = std::make_unique<DigestedDeepLines>(platform, host, *writer_, *contents);
    else plain_.emplace(*writer_);
  }

  DeepLineSink& Lines() { return digested_ ? static_cast<DeepLineSink&>(*digested_) : *plain_; }
  DigestedDeepLines* Digested() { return digested_.get(); }
  void Close(const std::string& snapshotPath) {
    file_->NameAs(DeepRecordPathOf(snapshotPath.substr(snapshotPath.rfind('\\') + 1)));
    writer_->Close();
  }
  const std::string& Path() const { return file_->Path(); }
  const Checksum& Written() const { return checksum_; }

 private:
  Checksum checksum_;
  NewFile* file_ = nullptr;  // owned by writer_
  std::optional<TextWriter> writer_;
  std::optional<PlainDeepLines> plain_;
  std::unique_ptr<DigestedDeepLines> digested_;  // its threads end before the file is let go
};

// Walks the drive into the snapshot's lines; the file is named only by the caller, once whole.
// With digests, the walk's end waits for the last of them.
WalkCounts WriteSnapshot(Platform& platform, ScanHost& host, const std::string& drivePath, const IgnoreRules& rules,
                         TextWriter& file, DeepRecordFile* deep) {
  Result<DiskSpace> space = platform.DiskFreeSpace(drivePath);
  std::uint64_t used = space ? space->Used() : 0;
  SnapshotWriter writer(file, deep ? &deep->Lines() : nullptr);
  writer.WriteUsedBytes(used);
  DigestedDeepLines* digested = deep ? deep->Digested() : nullptr;
  SnapshotRecorder recorder(writer, host, deep != nullptr, digested);
  ProgressMeter progress(host, used, 50);
  CancelPoll poll(host);
  WalkCounts counts = WalkDrive(platform, drivePath, recorder, progress, poll, rules);
  if (digested && !counts.cancelled && !digested->Finish()) counts.cancelled = true;
  return counts;
}

// A file beside the snapshot could not be written: the files already named (the snapshot
// first) are removed, as a snapshot that cannot be written whole is, and the error is told.
[[noreturn]] void RemoveAndThrow(Platform& platform, const IoError& error, const std::vector<std::string>& named) {
  for (const std::string& path : named) {
    Result<void> removed = platform.DeleteFile(path);
    if (!removed && !removed.Error().Missing())
      throw IoError(error.Path(), error.Reason() + (path == named.front() ? "; the snapshot " : "; its deep record ") +
                                      path + " that it belongs to cannot be removed either: " +
                                      IoError(path, removed.Error()).Reason());
  }
  throw error;
}

// The record beside the named snapshot (and its deep record, when there is one). All or
// nothing: where the record cannot be written, the snapshot and its deep record are removed.
void WriteRecord(Platform& platform, const std::vector<std::string>& named, const SnapshotRecord& record) {
  const std::string& snapshotPath = named.front();
  std::size_t folderEnd = snapshotPath.rfind('\\') + 1;
  try {
    TextWriter file(platform.CreateNewFile(snapshotPath.substr(0, folderEnd),
                                           RecordPathOf(snapshotPath.substr(folderEnd)), NameTaken::kReplaced));
    file.Append(SnapshotRecordText(record));
    file.Close();
  } catch (const IoError& error) {
    RemoveAndThrow(platform, error, named);
  }
}

// Names the deep record after the snapshot, then writes the record that binds them.
void NameFilesBeside(Platform& platform, const std::string& snapshotPath, DeepRecordFile* deep,
                     SnapshotRecord record) {
  std::vector<std::string> named{snapshotPath};
  if (deep) {
    try {
      deep->Close(snapshotPath);
    } catch (const IoError& error) {
      RemoveAndThrow(platform, error, named);
    }
    named.push_back(deep->Path());
    record.deepLength = deep->Written().Length();
    record.deepChecksum = deep->Written().Text();
  }
  WriteRecord(platform, named, record);
}

SnapshotRecord RecordOf(Platform& platform, const std::string& drivePath, const Checksum& checksum,
                        const WalkCounts& counts, const IgnoreRules& rules) {
  SnapshotRecord record{
      checksum.Length(), checksum.Text(), drivePath, IdentityOfDrive(platform, drivePath), {}, rules, 0, {}};
  for (const UnreadFolder& folder : counts.unreadFolders) record.notReadFully.push_back({folder.path, folder.error.number});
  return record;
}

}  // namespace

SnapshotOutcome TakeSnapshot(Platform& platform, ScanHost& host, const std::string& drivePath,
                             const std::string& snapshotDir, const IgnoreRules& rules, const DeepRequest& deep) {
  host.SetStopRequested(false);
  if (!platform.DirectoryExists(snapshotDir)) platform.CreateDirectory(snapshotDir);
  std::string name = SnapshotName(drivePath.empty() ? '-' : drivePath[0], platform.Now());
  std::unique_ptr<NewFile> created = platform.CreateNewFile(snapshotDir, name);
  NewFile& snapshot = *created;
  std::optional<DeepRecordFile> deepFile;
  if (deep.deep) deepFile.emplace(platform, host, snapshotDir, name, deep.contents);
  DeepRecordFile* deepRecord = deepFile ? &*deepFile : nullptr;
  host.SetProgressRange(1, ProgressMeter::kUnits);
  // Until it is closed, the file has no name: one that is cancelled or fails (or a program
  // that is killed) leaves nothing that a later comparison could take for a whole snapshot.
  Checksum checksum;
  TextWriter file(std::make_unique<ChecksummedOutput>(std::move(created), checksum));
  SnapshotOutcome outcome;
  try {
    outcome.counts = WriteSnapshot(platform, host, drivePath, rules, file, deepRecord);
    if (!outcome.counts.cancelled) {
      file.Close();
      outcome.path = snapshot.Path();
      if (deepRecord && deepRecord->Digested()) outcome.contentsNotRead = deepRecord->Digested()->NotRead();
      NameFilesBeside(platform, outcome.path, deepRecord,
                      RecordOf(platform, drivePath, checksum, outcome.counts, rules));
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
