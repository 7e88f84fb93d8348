#pragma once

#include <optional>
#include <string>

#include "platform/checksum.h"
#include "platform/platform.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_record.h"

namespace driftmark {

// The identity of a listed drive's file system as listed now; empty fields for a drive that
// is not listed.
FileSystemIdentity IdentityOfDrive(Platform& platform, const std::string& drivePath);

// The record beside a snapshot; none where there is none (a snapshot taken by an earlier
// version, or copied in alone). Throws IoError naming the record for one that cannot be read,
// is larger than any record of a snapshot is, or is damaged.
std::optional<SnapshotRecord> LoadSnapshotRecord(Platform& platform, const std::string& snapshotPath);

// The snapshot at a path opened to be read line by line; where it has a record, its bytes are
// added to read on their way, for CheckRecordBinding once the last line is read.
std::unique_ptr<InputFile> OpenSnapshot(Platform& platform, const std::string& snapshotPath,
                                        const std::optional<SnapshotRecord>& record, Checksum& read);

// That the snapshot, read whole into read, holds the bytes its record was written for:
// throws IoError naming the snapshot when it was cut short or altered since (or the record
// belongs to another one), and the record by its host path.
void CheckRecordBinding(Platform& platform, const std::string& snapshotPath, const SnapshotRecord& record,
                        const Checksum& read);

// The deep record beside a snapshot, opened to be read alongside it once it shows that it is
// the one that the snapshot's record names; none where the snapshot has none. Throws IoError
// naming the deep record and the snapshot for one that the record does not name (or there
// is no record to name it), one that it names and is missing, one of another snapshot or
// altered since, and one that cannot be read.
std::unique_ptr<DeepRecordReader> OpenDeepRecord(Platform& platform, const std::string& snapshotPath,
                                                 const std::optional<SnapshotRecord>& record);

// That the snapshot is compared with the file system it was taken of: throws IoError naming
// the snapshot, the file system it was taken of and the one under its letter now.
void CheckSameFileSystem(Platform& platform, const std::string& snapshotPath, const SnapshotRecord& record);

}  // namespace driftmark
