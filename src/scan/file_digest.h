#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/digest.h"
#include "platform/folder.h"

namespace driftmark {

// What a deep line records of the bytes of the regular file of that name in folder: the
// digest's text, or its name, ":!" and why they could not be read whole (it could not be
// opened or read, it changed while it was read, it is no regular file any more). giveUp, where
// given, is asked after each block read and ends the read once it says so.
std::string FileDigest(Folder& folder, std::string_view hostName, DigestKind kind,
                       const std::function<bool()>& giveUp = {});

}  // namespace driftmark
