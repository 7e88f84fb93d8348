#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "snapshot/snapshot_record.h"

namespace driftmark {

// The identity of a listed drive's file system as listed now; empty fields for a drive that
// is not listed.
FileSystemIdentity IdentityOfDrive(Platform& platform, const std::string& drivePath);

// The record beside a snapshot; none where there is none (a snapshot taken by an earlier
// version, or copied in alone). Throws IoError naming the record for one that cannot be read,
// is larger than any record of a snapshot is, or is damaged.
std::optional<SnapshotRecord> LoadSnapshotRecord(Platform& platform, const std::string& snapshotPath);

// That the snapshot holds the bytes its record was written for: throws IoError naming the
// snapshot when it was cut short or altered since (or the record belongs to another one).
// Reads the whole snapshot.
void CheckRecordBinding(Platform& platform, const std::string& snapshotPath, const SnapshotRecord& record);

// That the snapshot is compared with the file system it was taken of: throws IoError naming
// the snapshot, the file system it was taken of and the one under its letter now.
void CheckSameFileSystem(Platform& platform, const std::string& snapshotPath, const SnapshotRecord& record);

}  // namespace driftmark
