#pragma once

#include <string>

#include "platform/signing_key.h"

namespace driftmark {

// The passphrase of a private key: the first line of the file of --passphrase-file where one
// is given, else DRIFTMARK_PASSPHRASE where it is set, else typed on the terminal without
// echo (twice for a new key, so that a typing slip does not lock the key away). Never taken
// from the command line, never shown. Throws CommandError where there is none, or it is empty.
std::string AskedPassphrase(const std::string& passphraseFile, bool newKey);

// A private key's host path, and the file of --passphrase-file (empty where none is given).
struct KeyFiles {
  std::string key;
  std::string passphraseFile;
};

// key new: a new key pair, the private key at its host path (encrypted, mode 0600) and the
// public one at that path with ".pub" added. Neither may exist yet; where one cannot be
// written, neither is left. Throws CommandError or IoError naming the file and why.
void MakeKeyPair(const KeyFiles& files);

// The private key of a host path's file (PrivateKeyFile), its passphrase asked as above.
SigningKey PrivateKeyOf(const KeyFiles& files);

}  // namespace driftmark
