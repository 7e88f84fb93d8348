/*
 * Obtains the passphrase that guards a private signing key, and makes or opens such keys.
 * AskedPassphrase takes the first source that is given (file, environment, terminal) and does not
 * fall back to the next when that one fails. MakeKeyPair asks through it before generating
 * anything; PrivateKeyOf hands it to PrivateKeyFile as a callback.
 */
#include "cli/signing_keys.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <unistd.h>

#include "cli/command_error.h"
#include "platform/io_error.h"
#include "platform/stop_signals.h"
#include "platform/terminal_passphrase.h"
#include "platform/whole_file.h"

namespace driftmark {
namespace {

// A passphrase is one line: anything much larger is no file of one.
constexpr std::size_t kMaxPassphraseFileBytes = 64 << 10;

// A line without its line end.
std::string FirstLine(const std::string& text) {
  // Without a newline, find gives npos and substr keeps the whole text; "abc\r\nrest" gives
  // "abc\r" here, then "abc".
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string Typed(const std::string& prompt) {
  std::optional<std::string> typed = AskOnTerminal(prompt);
  // A stop signal also leaves no answer, so it is tested first to report a cancellation instead of
  // a missing terminal.
  if (!typed && ReceivedStopSignal() != 0) throw CommandError("cancelled: no passphrase typed");
  if (!typed)
    throw CommandError("no passphrase: give --passphrase-file FILE or set DRIFTMARK_PASSPHRASE where there is no "
                       "terminal to type it on");
  return *typed;
}

}  // namespace

std::string AskedPassphrase(const std::string& passphraseFile, bool newKey) {
  std::string passphrase;
  if (!passphraseFile.empty()) {
    std::optional<std::string> text = ReadFileWhole(passphraseFile, kMaxPassphraseFileBytes);
    if (!text) throw CommandError(passphraseFile + ": no such passphrase file");
    passphrase = FirstLine(*text);
  } else if (const char* set = std::getenv("DRIFTMARK_PASSPHRASE")) {
    // A variable that is set but empty still counts as the source: it ends in the error below, not
    // in a prompt.
    passphrase = set;
  } else {
    passphrase = Typed(newKey ? "Passphrase for the new key: " : "Passphrase: ");
    // An empty first answer skips the second prompt, as it is refused below anyway.
    if (newKey && !passphrase.empty() && Typed("The same passphrase again: ") != passphrase)
      throw CommandError("the two passphrases typed differ: no key written");
  }
  if (passphrase.empty())
    throw CommandError("an empty passphrase: a key is kept only encrypted by a passphrase");
  return passphrase;
}

void MakeKeyPair(const KeyFiles& files) {
  const std::string& privatePath = files.key;
  std::string publicPath = privatePath + ".pub";
  for (const std::string& path : {privatePath, publicPath}) {
    if (access(path.c_str(), F_OK) == 0) throw CommandError(path + ": already there: a key file is never written over");
    // Only ENOENT shows that the path is free; another failure, such as a folder that may not be
    // searched, stops here before a passphrase is asked.
    if (errno != ENOENT) throw IoError(path, errno);
  }
  std::string passphrase = AskedPassphrase(files.passphraseFile, true);
  SigningKey key = SigningKey::Generate();
  CreateFileWhole(privatePath, key.PrivatePem(passphrase), 0600);
  try {
    CreateFileWhole(publicPath, key.PublicPem(), 0644);
  } catch (...) {
    // The private key was created just above by this call, so removing it destroys no earlier key.
    unlink(privatePath.c_str());
    throw;
  }
}

SigningKey PrivateKeyOf(const KeyFiles& files) {
  return PrivateKeyFile(files.key, [&] { return AskedPassphrase(files.passphraseFile, false); });
}

}  // namespace driftmark
