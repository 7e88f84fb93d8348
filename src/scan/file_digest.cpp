/*
 * Streams a file's blocks into a digest and returns text on failure too: read errors, a changed
 * file and standard exceptions all become a reason after the same prefix.
 */
#include "scan/file_digest.h"

#include "platform/io_error.h"

namespace driftmark {
namespace {

// Ends a read that is no longer wanted.
struct GivenUp {};

}  // namespace

std::string FileDigest(Folder& folder, std::string_view hostName, DigestKind kind,
                       const std::function<bool()>& giveUp) {
  std::string unread = std::string(DigestName(kind)) + ":!";
  try {
    Digest digest(kind);
    Result<ContentsRead> read = folder.ReadContents(hostName, [&](std::string_view bytes) {
      // The callback returns nothing, so only a throw can end the read early; GivenUp is no
      // std::exception and needs its own handler.
      if (giveUp && giveUp()) throw GivenUp();
      digest.Add(bytes);
    });
    if (!read) return unread + IoError("", read.Error()).Reason();
    // Bytes already added are dropped here, so no digest of mixed contents is returned.
    if (*read == ContentsRead::kChanged) return unread + "it changed while it was read";
    if (*read == ContentsRead::kNotRegular) return unread + "it is no regular file any more";
    return digest.Text();
  } catch (const GivenUp&) {
    return unread + "the read was given up";
  } catch (const std::exception& error) {
    return unread + error.what();
  }
}

}  // namespace driftmark
