/*
 * Signs a snapshot together with its record and deep record, and later checks that all three are
 * unchanged. SignSnapshot digests the files, lists the digests in a short text, signs that text
 * and writes both into one signature file. VerifySnapshot parses that file, checks the key and the
 * signature over the text, and then compares the listed digests with fresh ones. Both go through
 * DigestsNow and the table kBound, which fixes the order of files and lines.
 */
#include "snapshot/snapshot_signature.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/digest.h"
#include "platform/io_error.h"
#include "platform/program_path.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_record.h"

namespace driftmark {
namespace {

constexpr std::string_view kFirstLine = "Driftmark snapshot signature 1";
constexpr std::string_view kNone = "none";
// A signature is six short lines: anything much larger is none.
constexpr std::size_t kMaxSignatureBytes = 4096;

// The three files that a signature binds, by the word that names each, in their order.
struct Bound {
  std::string_view word;
  std::string (*pathOf)(const std::string& snapshotPath);
};
// Gives the snapshot the same kind of path function as the other two files, so that one loop can
// handle all three.
std::string SnapshotPathItself(const std::string& snapshotPath) { return snapshotPath; }
// The order is part of the format: digests are matched to files by index, and the lines are signed
// in this order. Reordering, renaming or adding an entry makes signature files already written
// fail.
constexpr Bound kBound[] = {{"snapshot", SnapshotPathItself}, {"record", RecordPathOf}, {"deep", DeepRecordPathOf}};

// "sha256:<hex>" of a file's bytes; "none" where there is no such file.
std::string DigestOfFile(Platform& platform, const std::string& path) {
  // An absent file is signed as absent. That way a record or deep record added later shows up as a
  // difference; "none" cannot be mistaken for a digest, which begins with "sha256:".
  if (!platform.LookupFile(path)) return std::string(kNone);
  std::unique_ptr<InputFile> file = platform.OpenFile(path);
  Digest digest(DigestKind::kSha256);
  std::string buffer(std::size_t{1} << 20, '\0');
  while (std::size_t read = file->Read(buffer.data(), buffer.size())) digest.Add({buffer.data(), read});
  return digest.Text();
}

// The lines that are signed: the first line, the key's and one for each file bound.
std::string SignedLines(const std::string& fingerprint, const std::vector<std::string>& digests) {
  // These exact bytes are signed, with "\n" ends, so any change in wording or blanks changes what
  // a signature covers. digests must hold no more entries than kBound, which is indexed alongside.
  std::string lines = std::string(kFirstLine) + "\nkey " + fingerprint + "\n";
  for (std::size_t i = 0; i < digests.size(); ++i) lines += std::string(kBound[i].word) + " " + digests[i] + "\n";
  return lines;
}

std::vector<std::string> DigestsNow(Platform& platform, const std::string& snapshotPath) {
  std::vector<std::string> digests;
  for (const Bound& bound : kBound) digests.push_back(DigestOfFile(platform, bound.pathOf(snapshotPath)));
  return digests;
}

// A signature file as read: what it says, not yet checked against a key or the files.
struct SignatureText {
  // A copy of the file's own bytes, not lines built again from the parsed values, so the signature
  // is checked over what the file really says.
  std::string signedLines;
  std::string fingerprint;
  std::vector<std::string> digests;
  std::string signature;
};

// Splits the text into its lines; throws std::invalid_argument with what is wrong with them.
SignatureText ParseSignature(std::string_view text) {
  std::vector<std::string_view> lines;
  // Each line must be closed by "\n", so a file cut within its last line is noticed. An empty text
  // skips the loop and fails the count below with 0 lines.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) throw std::invalid_argument("cut short: its last line is not ended");
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // 3 + 3 = 6: the first line, the key and the signature, plus one line for each bound file. The
  // exact count is checked before lines are used by index.
  std::size_t wanted = 3 + std::size(kBound);
  if (lines.size() != wanted)
    throw std::invalid_argument(std::to_string(lines.size()) + " lines where a signature has " +
                                std::to_string(wanted) + (lines.size() < wanted ? ": cut short" : ""));
  if (lines[0] != kFirstLine) throw std::invalid_argument("its first line is not \"" + std::string(kFirstLine) + "\"");
  // Gives what follows "word " on a line and refuses a line that begins otherwise. The index
  // counts from 0, the message from 1.
  auto value = [&](std::size_t index, std::string_view word) {
    std::string_view line = lines[index];
    if (line.substr(0, word.size() + 1) != std::string(word) + " ")
      throw std::invalid_argument("line " + std::to_string(index + 1) + " does not begin with \"" + std::string(word) +
                                  " \"");
    return std::string(line.substr(word.size() + 1));
  };
  SignatureText read;
  read.fingerprint = value(1, "key");
  // The bound files take indexes 2 to 4, which leaves index 5, wanted - 1, for the signature.
  for (std::size_t i = 0; i < std::size(kBound); ++i) read.digests.push_back(value(2 + i, kBound[i].word));
  std::optional<std::string> signature = BytesOfHexadecimal(value(wanted - 1, "signature"));
  if (!signature || signature->size() != 64)
    throw std::invalid_argument("its last line holds no signature of 64 bytes in hexadecimal");
  read.signature = *signature;
  // Cuts off the last line and its "\n". With 64 bytes written as 128 digits that line has 10 +
  // 128 characters, so 139 bytes go, and the rest ends with the "\n" of the "deep" line, just as
  // SignedLines made it.
  read.signedLines = std::string(text.substr(0, text.size() - lines.back().size() - 1));
  return read;
}

std::string ReadSignatureFile(Platform& platform, const std::string& path) {
  std::unique_ptr<InputFile> file = platform.OpenFile(path);
  // One byte more than the limit, so that a file that is too large can be told from one that just
  // fits: 4096 bytes pass, 4097 fill the buffer and are refused.
  std::string text(kMaxSignatureBytes + 1, '\0');
  std::size_t length = 0;
  // A read may bring fewer bytes than asked for, so reading goes on until the buffer is full or a
  // read brings none.
  while (length < text.size())
    if (std::size_t read = file->Read(text.data() + length, text.size() - length)) length += read;
    else break;
  if (length > kMaxSignatureBytes) throw IoError(path, "damaged: larger than any signature is");
  text.resize(length);
  return text;
}

}  // namespace

// The snapshot, its record and its deep record must be in their final state before this call: one
// written afterwards is reported by VerifySnapshot as added or altered. An earlier signature of
// the same snapshot is replaced.
void SignSnapshot(Platform& platform, const std::string& snapshotPath, const SigningKey& key) {
  std::string lines = SignedLines(key.Fingerprint(), DigestsNow(platform, snapshotPath));
  std::string text = lines + "signature " + HexadecimalText(key.Sign(lines)) + "\n";
  std::string signaturePath = SignaturePathOf(snapshotPath);
  std::unique_ptr<NewFile> file = platform.CreateNewFile(
      {.folder = FolderOf(signaturePath), .name = NameOf(signaturePath), .taken = NameTaken::kReplaced});
  file->Write(text);
  file->Close();
}

// Returns quietly when everything holds and throws IoError at the first thing that does not.
void VerifySnapshot(Platform& platform, const std::string& snapshotPath, const SigningKey& key) {
  std::string signaturePath = SignaturePathOf(snapshotPath);
  std::string named = platform.HostPathText(signaturePath);
  if (!platform.LookupFile(signaturePath))
    throw IoError(snapshotPath, "not signed: there is no signature " + named + " beside it");
  SignatureText read;
  // Only complaints about the lines are reworded here; an IoError from reading the file passes
  // through as it is.
  try {
    read = ParseSignature(ReadSignatureFile(platform, signaturePath));
  } catch (const std::invalid_argument& error) {
    throw IoError(signaturePath, std::string("damaged: ") + error.what());
  }
  // Comes before the signature check, which would fail for another key too and would then wrongly
  // call the file damaged.
  if (read.fingerprint != key.Fingerprint())
    throw IoError(signaturePath, "signed by another key (fingerprint " + read.fingerprint + "), not by the key " +
                                     key.Fingerprint() + " given");
  // The digests are compared only after this, since until then nothing shows that the key's holder
  // wrote them.
  if (!key.Verifies(read.signedLines, read.signature))
    throw IoError(signaturePath, "damaged or forged: its signature does not hold for its own lines");
  std::vector<std::string> now = DigestsNow(platform, snapshotPath);
  for (std::size_t i = 0; i < now.size(); ++i) {
    // Two "none" entries are equal, so a file absent both then and now passes. Otherwise the first
    // difference in the order of kBound is reported: "none" only in the signature means added,
    // "none" only now means removed, and two digests mean altered.
    if (now[i] == read.digests[i]) continue;
    std::string path = kBound[i].pathOf(snapshotPath);
    throw IoError(path, (read.digests[i] == kNone ? "not signed: added since the snapshot was signed"
                         : now[i] == kNone        ? "missing: removed since the snapshot was signed"
                                                  : "altered since the snapshot was signed (" + now[i] +
                                                        "; signed: " + read.digests[i] + ")") +
                            std::string("; signature ") + named);
  }
}

}  // namespace driftmark
