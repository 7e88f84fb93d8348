#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace driftmark {

// The digests a deep record can hold of a file's bytes. SHA-256 (OpenSSL, with the
// processor's SHA instructions where it has them) stands against someone who alters a file
// on purpose; XXH3-128 (libxxhash) is several times faster and stands against accident only.
enum class DigestKind { kSha256, kXxh3 };

// "sha256" or "xxh3-128": how a digest's text begins, before its ":".
std::string_view DigestName(DigestKind kind);
// The kind of that name, or of the digest text that begins with it; none for another.
std::optional<DigestKind> DigestKindOf(std::string_view nameOrDigest);

// Bytes in lowercase hexadecimal, and back; none for text that is not such.
std::string HexadecimalText(std::string_view bytes);
std::optional<std::string> BytesOfHexadecimal(std::string_view text);

// A digest of a stream of bytes.
class Digest {
 public:
  explicit Digest(DigestKind kind);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void Add(std::string_view bytes);
  // Of everything added so far: its name, ":" and its bytes in lowercase hexadecimal.
  std::string Text() const;

 private:
  struct State;
  DigestKind kind_;
  std::unique_ptr<State> state_;
};

}  // namespace driftmark
