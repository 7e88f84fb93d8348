#pragma once

#include <optional>
#include <string_view>

#include "platform/digest.h"
#include "platform/records.h"
#include "scan/path_resolver.h"

namespace driftmark {

// Completes the deep fields that a look-up of path gave (now) with what a look-up leaves out:
// a link's target, and, with a kind of digest, a regular file's digest of that kind (or why its
// bytes could not be read), as a deep record holds them.
void CompleteDeepFields(PathResolver& resolver, std::string_view path, DeepFields& now,
                        std::optional<DigestKind> contents);

}  // namespace driftmark
