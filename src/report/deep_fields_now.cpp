/*
 * Fills in a link's target and, if asked, a regular file's digest; failures become an empty target
 * or a ":!" reason, not an error for the caller.
 */
#include "report/deep_fields_now.h"

#include <string>

namespace driftmark {

void CompleteDeepFields(PathResolver& resolver, std::string_view path, DeepFields& now,
                        std::optional<DigestKind> contents) {
  if (now.IsLink()) now.linkTarget = resolver.LinkTarget(path).value_or("");
  if (contents && now.IsRegular())
    now.contents = resolver.Contents(path, *contents)
                       .value_or(std::string(DigestName(*contents)) + ":!the folder that holds it cannot be entered");
}

}  // namespace driftmark
