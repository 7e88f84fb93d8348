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
#include "snapshot/snapshot_signature.h"
#include "snapshot/snapshot_writer.h"

namespace driftmark {
namespace {

// Hands the walk's folders and files to the snapshot's writer, and names each folder entered.
class SnapshotRecorder : public WalkVisitor {
 public:
  SnapshotRecorder(SnapshotWriter& writer, ScanHost& host, bool deep, DigestedDeepLines* digested)
      : writer_(writer), host_(host), deep_(deep), digested_(digested) {}

  void EnterFolder(const std::string& folderPath, bool, const std::shared_ptr<Folder>& folder,
                   const DeepFields& deep) override {
    writer_.BeginFolder(folderPath, deep);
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
// until it is whole; the snapshot's files are named together (NameSnapshotFiles).
class DeepRecordFile {
 public:
  DeepRecordFile(Platform& platform, ScanHost& host, const std::string& snapshotDir, const std::string& snapshotName,
                 std::optional<DigestKind> contents) {
    std::unique_ptr<NewFile> created =
        platform.CreateNewFile({.folder = snapshotDir, .name = DeepRecordPathOf(snapshotName)});
    file_ = created.get();
    writer_.emplace(std::make_unique<ChecksummedOutput>(std::move(created), checksum_));
    writer_->Append(DeepRecordHead());
    if (contents) digested_ = std::make_unique<DigestedDeepLines>(platform, host, *writer_, *contents);
    else plain_.emplace(*writer_);
  }

  DeepLineSink& Lines() { return digested_ ? static_cast<DeepLineSink&>(*digested_) : *plain_; }
  DigestedDeepLines* Digested() { return digested_.get(); }
  // Its bytes written whole, the file still unnamed.
  void Finish() { writer_->Flush(); }
  NewFile& File() { return *file_; }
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
  ProgressMeter progress(host, used, {.divisor = 50});
  CancelPoll poll(host);
  WalkCounts counts = WalkDrive(platform, drivePath, recorder, progress, poll, rules);
  if (digested && !counts.cancelled && !digested->Finish()) counts.cancelled = true;
  return counts;
}

// One of a snapshot's files on its way to its name, which follows the snapshot's.
struct SnapshotFile {
  NewFile& file;
  std::string (*nameBeside)(const std::string& snapshotName);
  std::string named{};  // its program path once it has a name
};

std::string SnapshotItself(const std::string& snapshotName) { return snapshotName; }

// Gives the file its name beside the snapshot's: false where that is taken. One named for
// another number before moves, never over another file.
bool NameBeside(Platform& platform, const std::string& folder, SnapshotFile& file, const std::string& snapshotName) {
  std::string name = file.nameBeside(snapshotName);
  if (file.named.empty()) {
    file.file.NameAs(name);
    if (!file.file.CloseIfFree()) return false;
  } else if (Result<void> moved = platform.RenameFile(file.named, folder + name); !moved) {
    if (moved.Error().number == EEXIST) return false;
    throw IoError(file.named, moved.Error());
  }
  file.named = folder + name;
  return true;
}

// The dated name, or a numbered one where it was taken.
std::string NumberedSnapshotName(const std::string& dated, int number) {
  return number == 1 ? dated : NumberedName(dated, number);
}

// The first number from the one given whose snapshot name, record's, deep record's and
// signature's names are all free: a signature left of another snapshot must not sign this one.
int FreeNumber(Platform& platform, const std::string& folder, const std::string& dated, int number) {
  for (; number <= kLastNumberedName; ++number) {
    std::string name = NumberedSnapshotName(dated, number);
    auto taken = [&](const std::string& beside) { return platform.LookupFile(folder + beside).has_value(); };
    if (!taken(name) && !taken(RecordPathOf(name)) && !taken(DeepRecordPathOf(name)) &&
        !taken(SignaturePathOf(name)))
      return number;
  }
  throw IoError(folder + dated, "every numbered name of it is taken");
}

// Names the snapshot's files in an order after which a kill leaves either a whole snapshot or
// none: its deep record and its record first, which no list takes for a snapshot, then the
// snapshot, which binds them. Each takes only a free name: where another run took one since
// the number was chosen, all go on to the next free number. The program path of the
// snapshot; on a failure, the files named so far are removed (they bind nothing) and the
// error is told.
std::string NameSnapshotFiles(Platform& platform, const std::string& folder, const std::string& dated, int number,
                              std::vector<SnapshotFile> files) {
  try {
    for (;; number = FreeNumber(platform, folder, dated, number + 1)) {
      bool named = true;
      for (SnapshotFile& file : files)
        if (named) named = NameBeside(platform, folder, file, NumberedSnapshotName(dated, number));
      if (named) return files.back().named;
    }
  } catch (const IoError& error) {
    std::string reason = error.Reason();
    for (const SnapshotFile& file : files) {
      Result<void> removed = file.named.empty() ? Result<void>() : platform.DeleteFile(file.named);
      if (!removed && !removed.Error().Missing())
        reason += "; " + platform.HostPathText(file.named) +
                  ", named for it, cannot be removed: " + IoError(file.named, removed.Error()).Reason();
    }
    throw IoError(error.Path(), reason);
  }
}

// The snapshot's record and deep record, then all three named (NameSnapshotFiles) under the
// first free number of the dated name. The snapshot's program path.
std::string NameFiles(Platform& platform, const std::string& folder, const std::string& dated, NewFile& snapshot,
                      DeepRecordFile* deep, SnapshotRecord record) {
  int number = FreeNumber(platform, folder, dated, 1);
  std::vector<SnapshotFile> files;
  if (deep) {
    deep->Finish();
    record.deepLength = deep->Written().Length();
    record.deepChecksum = deep->Written().Text();
    files.push_back({deep->File(), DeepRecordPathOf});
  }
  std::unique_ptr<NewFile> recordFile =
      platform.CreateNewFile({.folder = folder, .name = RecordPathOf(NumberedSnapshotName(dated, number))});
  recordFile->Write(SnapshotRecordText(record));
  files.push_back({*recordFile, RecordPathOf});
  files.push_back({snapshot, SnapshotItself});
  return NameSnapshotFiles(platform, folder, dated, number, std::move(files));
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
  std::unique_ptr<NewFile> created = platform.CreateNewFile({.folder = snapshotDir, .name = name});
  NewFile& snapshot = *created;
  std::optional<DeepRecordFile> deepFile;
  if (deep.deep) deepFile.emplace(platform, host, snapshotDir, name, deep.contents);
  DeepRecordFile* deepRecord = deepFile ? &*deepFile : nullptr;
  host.SetProgressRange(1, ProgressMeter::kUnits);
  // Until it is named, the file has no name: one that is cancelled or fails (or a program
  // that is killed) leaves nothing that a later comparison could take for a whole snapshot.
  Checksum checksum;
  TextWriter file(std::make_unique<ChecksummedOutput>(std::move(created), checksum));
  SnapshotOutcome outcome;
  try {
    outcome.counts = WriteSnapshot(platform, host, drivePath, rules, file, deepRecord);
    if (!outcome.counts.cancelled) {
      file.Flush();
      if (deepRecord && deepRecord->Digested()) outcome.contentsNotRead = deepRecord->Digested()->NotRead();
      outcome.path = NameFiles(platform, snapshotDir, name, snapshot, deepRecord,
                               RecordOf(platform, drivePath, checksum, outcome.counts, rules));
    }
  } catch (const IoError&) {
    host.SetProgressPosition(1);
    throw;
  }
  const WalkCounts& counts = outcome.counts;
  host.ShowProgressCaption(100);
  host.SetProgressPosition(1);
  host.ShowStatus(FinishedScanningText(
      drivePath, {.folders = counts.folders, .files = counts.files, .unreadFolders = counts.unreadFolders.size()}));
  if (counts.cancelled) host.ShowStatus(AbortedScanningText(drivePath));
  host.SetStopRequested(counts.cancelled);
  return outcome;
}

}  // namespace driftmark
