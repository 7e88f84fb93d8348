#include "report/drive_side.h"

#include "report/deep_fields_now.h"
#include "scan/packed_details.h"
#include "snapshot/details_line.h"

namespace driftmark {
namespace {

Presence PresenceOf(LookupStatus status, const DirectoryRecord& record, bool asFolder) {
  if (status == LookupStatus::kUnknown) return Presence::kUnknown;
  // A file that is a folder now, or a folder that is a file now, is gone as what it was.
  bool there = status == LookupStatus::kFound && record.IsDirectory() == asFolder;
  return there ? Presence::kThere : Presence::kGone;
}

}  // namespace

Presence DriveSide::Look(std::string_view path, bool asFolder, std::optional<std::string_view> fed,
                         std::string_view& details) {
  Presence presence = PresenceOf(Lookup(path, fed), record_, asFolder);
  if (presence == Presence::kGone && !asFolder && unread_.HoldsFile(path)) presence = Presence::kUnknown;
  if (presence == Presence::kThere && !asFolder) {
    described_.clear();
    AppendDetailsLine(described_, record_, localTimes_);
    details = described_;
  }
  return presence;
}

// Into record_: from what the walk gave of it, else looked up. The walk gives a folder no
// packed details.
LookupStatus DriveSide::Lookup(std::string_view path, std::optional<std::string_view> fed) {
  if (!fed) return resolver_.Lookup(path, record_);
  record_.mountRoot = false;
  if (fed->empty()) record_.attributes = kDirectory;
  else PackedDetails::Unpack(*fed, record_);
  return LookupStatus::kFound;
}

std::optional<DeepFields> DriveSide::DeepFieldsOf(std::string_view path, std::optional<DigestKind> contents) {
  DirectoryRecord now;
  if (resolver_.Lookup(path, now) != LookupStatus::kFound) return std::nullopt;
  CompleteDeepFields(resolver_, path, now.deep, contents);
  return std::move(now.deep);
}

}  // namespace driftmark
