/*
 * Passes a look-up's status through unchanged and, on kUnknown, stores the folder's error only
 * while failure is empty.
 */
#include "scan/listing_errors.h"

namespace driftmark {

LookupStatus LookUpListed(Folder& folder, std::string_view hostName, DirectoryRecord& record,
                          std::optional<SystemError>& failure) {
  LookupStatus status = folder.Lookup(hostName, record);
  if (status == LookupStatus::kUnknown && !failure) failure = folder.LookupError();
  return status;
}

}  // namespace driftmark
