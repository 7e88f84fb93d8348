#include "scan/listing_errors.h"

namespace driftmark {

bool IsPassedBy(SystemError error) {
  return error.number == EACCES || error.number == EPERM || error.number == ELOOP || error.Missing();
}

LookupStatus LookUpListed(Folder& folder, std::string_view hostName, DirectoryRecord& record,
                          std::optional<SystemError>& failure) {
  LookupStatus status = folder.Lookup(hostName, record);
  if (status == LookupStatus::kUnknown && !failure && !IsPassedBy(folder.LookupError()))
    failure = folder.LookupError();
  return status;
}

}  // namespace driftmark
