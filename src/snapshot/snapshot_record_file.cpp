/*
 * Finds the files kept beside a snapshot and checks that they belong together before a comparison
 * relies on them. A caller loads the record, opens the snapshot with it and a Checksum, reads to
 * the end, and only then calls CheckRecordBinding with that same Checksum. The deep record works
 * the other way round: its bytes are checked in full before its reader is handed out. Mismatches
 * are reported as IoError, with both the found and the recorded values where lengths and checksums
 * differ.
 */
#include "snapshot/snapshot_record_file.h"

#include "platform/io_error.h"

namespace driftmark {
namespace {

// A record lists a few lines and the folders that could not be read: far below this.
constexpr std::uint64_t kMaxRecordBytes = std::uint64_t{64} << 20;

}  // namespace

// The empty identity of an unlisted drive does not match a record that holds a UUID or a source,
// so CheckSameFileSystem throws for such a record.
FileSystemIdentity IdentityOfDrive(Platform& platform, const std::string& drivePath) {
  for (const Drive& drive : platform.Drives())
    if (drive.Root() == drivePath) return FileSystemIdentity::Of(drive);
  return {};
}

std::optional<SnapshotRecord> LoadSnapshotRecord(Platform& platform, const std::string& snapshotPath) {
  std::string path = RecordPathOf(snapshotPath);
  std::optional<DirectoryRecord> file = platform.LookupFile(path);
  if (!file) return std::nullopt;
  // Tested before the file is opened, so an oversized file is not parsed at all. The limit is 64
  // << 20 = 67108864 bytes, a file of exactly that size still passes, and the shift back by 20
  // gives the 64 of the message.
  if (file->Size() > kMaxRecordBytes)
    throw IoError(path, "larger than " + std::to_string(kMaxRecordBytes >> 20) + " MiB: no snapshot's record is");
  return ReadSnapshotRecord(platform.OpenFile(path), path);
}

std::unique_ptr<InputFile> OpenSnapshot(Platform& platform, const std::string& snapshotPath,
                                        const std::optional<SnapshotRecord>& record, Checksum& read) {
  // Without a record there is nothing to compare with, so the plain file is returned and read
  // stays untouched. With one, read is filled as the caller reads, so it must live at least as
  // long as the returned file.
  std::unique_ptr<InputFile> file = platform.OpenFile(snapshotPath);
  if (!record) return file;
  return std::make_unique<ChecksummedInput>(std::move(file), read);
}

void CheckRecordBinding(Platform& platform, const std::string& snapshotPath, const SnapshotRecord& record,
                        const Checksum& read) {
  // Holds only after the snapshot was read to its end: a reader that stops early leaves a smaller
  // length here, and an intact snapshot would be reported as cut short.
  std::uint64_t length = read.Length();
  std::string checksum = read.Text();
  if (length == record.snapshotLength && checksum == record.snapshotChecksum) return;
  throw IoError(snapshotPath, "not the snapshot that its record " + platform.HostPathText(RecordPathOf(snapshotPath)) +
                                  " was written for: cut short or altered since it was taken (" +
                                  std::to_string(length) + " bytes, " + checksum + "; recorded: " +
                                  std::to_string(record.snapshotLength) + " bytes, " + record.snapshotChecksum +
                                  "). Remove the record to compare the snapshot as it stands");
}

namespace {

// The length and checksum of a file's bytes, read whole.
void ChecksumOf(Platform& platform, const std::string& path, Checksum& checksum) {
  std::unique_ptr<InputFile> file = platform.OpenFile(path);
  // Reads in pieces of 64 KiB, so memory use does not grow with the file; a read of 0 bytes ends
  // the loop.
  std::string buffer(std::size_t{1} << 16, '\0');
  while (std::size_t read = file->Read(buffer.data(), buffer.size())) checksum.Add({buffer.data(), read});
}

// That the deep record's bytes are those that the snapshot's record names.
void CheckDeepBinding(Platform& platform, const std::string& snapshotPath, const SnapshotRecord& record) {
  // Goes through the whole deep record once just for its checksum; OpenDeepRecord then opens it
  // anew for the reader, which starts at the first byte.
  std::string deepPath = DeepRecordPathOf(snapshotPath);
  Checksum read;
  ChecksumOf(platform, deepPath, read);
  if (read.Length() == record.deepLength && read.Text() == record.deepChecksum) return;
  throw IoError(deepPath, "not the deep record of the snapshot " + platform.HostPathText(snapshotPath) +
                              " that its record " + platform.HostPathText(RecordPathOf(snapshotPath)) +
                              " names: written for another snapshot, or altered since (" +
                              std::to_string(read.Length()) + " bytes, " + read.Text() + "; recorded: " +
                              std::to_string(record.deepLength) + " bytes, " + record.deepChecksum + ")");
}

}  // namespace

std::unique_ptr<DeepRecordReader> OpenDeepRecord(Platform& platform, const std::string& snapshotPath,
                                                 const std::optional<SnapshotRecord>& record) {
  std::string deepPath = DeepRecordPathOf(snapshotPath);
  // Two facts decide the outcome: whether the file is there and whether the record names it.
  // Neither gives null, exactly one is an error, and both lead on to the checksum.
  bool there = platform.LookupFile(deepPath).has_value();
  bool named = record && !record->deepChecksum.empty();
  std::string snapshot = platform.HostPathText(snapshotPath);
  std::string recordPath = platform.HostPathText(RecordPathOf(snapshotPath));
  // A deep record that is not named is refused, not ignored, because nothing ties it to this
  // snapshot. The message tells a record without a deep checksum from a snapshot without a record.
  if (there && !named)
    throw IoError(deepPath, "not the deep record of the snapshot " + snapshot + ": " +
                                (record ? "its record " + recordPath + " names none"
                                        : "the snapshot has no record " + recordPath + " to bind it") +
                                ". Remove it to compare the snapshot without it");
  // The file is absent as well at this point, so the snapshot simply has no deep record.
  if (!named) return nullptr;
  if (!there)
    throw IoError(deepPath, "missing: the record " + recordPath + " of the snapshot " + snapshot +
                                " names a deep record beside it");
  // record holds a value here, since named is true only then.
  CheckDeepBinding(platform, snapshotPath, *record);
  return std::make_unique<DeepRecordReader>(platform.OpenFile(deepPath), deepPath);
}

void CheckSameFileSystem(Platform& platform, const std::string& snapshotPath, const SnapshotRecord& record) {
  // The drive is looked up by the path in the record, not by one the caller gives, so the question
  // is what that same letter stands for now.
  FileSystemIdentity now = IdentityOfDrive(platform, record.drivePath);
  if (record.fileSystem.Matches(now)) return;
  throw IoError(snapshotPath, "taken of the file system at " + record.fileSystem.Description() + ", but " +
                                  record.drivePath + " is the file system at " + now.Description() +
                                  " now: a snapshot is compared only with the file system it was taken of");
}

}  // namespace driftmark
