#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/signing_key.h"

namespace driftmark {

// The signature beside a snapshot: its lines name the key's fingerprint and the SHA-256 of the
// snapshot's, its record's and its deep record's bytes, and the last one holds the Ed25519
// signature of the lines before it (docs/file-formats.md).
inline constexpr std::string_view kSignatureSuffix = ".sig";
inline std::string SignaturePathOf(const std::string& snapshotPath) {
  return snapshotPath + std::string(kSignatureSuffix);
}

// Signs the snapshot at a program path, whose record (and deep record, where it has one) are
// named beside it: the signature is written whole and named last, so that a kill leaves the
// snapshot unsigned, never signed for other bytes. Throws IoError naming the file and why.
void SignSnapshot(Platform& platform, const std::string& snapshotPath, const SigningKey& key);

// That the snapshot's signature beside it holds, by key, for the bytes of the snapshot, its
// record and its deep record as they are now. Throws IoError naming the file and why: no
// signature, a damaged one, one of another key, or a file altered since it was signed.
void VerifySnapshot(Platform& platform, const std::string& snapshotPath, const SigningKey& key);

}  // namespace driftmark
