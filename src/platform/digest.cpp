/*
 * Computes SHA-256 or XXH3-128 over a stream of bytes and writes the result as a name, a colon and
 * lowercase hexadecimal. The constructor sets up the state of the chosen library alone, and Add
 * and Text branch on the same kind, so the other pointer stays null and is not used. DigestKindOf
 * finds the kind again from the front of such a text.
 */
#include "platform/digest.h"

#include <openssl/evp.h>
#include <xxhash.h>

#include <stdexcept>

namespace driftmark {
namespace {

std::string Hexadecimal(std::string_view name, const unsigned char* bytes, std::size_t length) {
  return std::string(name) + ":" + HexadecimalText({reinterpret_cast<const char*>(bytes), length});
}

}  // namespace

std::string HexadecimalText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // Unsigned, so that a byte from 0x80 up cannot give a negative index: 0xAB gives 10 and 11,
  // "ab".
  for (unsigned char byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

std::optional<std::string> BytesOfHexadecimal(std::string_view text) {
  auto value = [](char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    // Uppercase digits are refused too, so a text that is accepted is exactly what HexadecimalText
    // would write.
    return -1;
  };
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = value(text[i]), low = value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "a7" gives 10 and 7, so 10 << 4 | 7 = 167.
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  return bytes;
}

struct Digest::State {
  XXH3_state_t* xxh = nullptr;
  EVP_MD_CTX* sha = nullptr;
  // Both calls accept null, which the pointer of the kind not chosen always is.
  ~State() {
    XXH3_freeState(xxh);
    EVP_MD_CTX_free(sha);
  }
};

std::string_view DigestName(DigestKind kind) { return kind == DigestKind::kSha256 ? "sha256" : "xxh3-128"; }

std::optional<DigestKind> DigestKindOf(std::string_view nameOrDigest) {
  // With no colon, find gives npos and the whole text is taken as the name.
  std::string_view name = nameOrDigest.substr(0, nameOrDigest.find(':'));
  for (DigestKind kind : {DigestKind::kSha256, DigestKind::kXxh3})
    if (name == DigestName(kind)) return kind;
  return std::nullopt;
}

Digest::Digest(DigestKind kind) : kind_(kind), state_(std::make_unique<State>()) {
  if (kind == DigestKind::kXxh3) {
    state_->xxh = XXH3_createState();
    // state_ is already built when this throws, so its destructor still frees what was allocated.
    if (!state_->xxh || XXH3_128bits_reset(state_->xxh) != XXH_OK) throw std::bad_alloc();
    return;
  }
  state_->sha = EVP_MD_CTX_new();
  if (!state_->sha || EVP_DigestInit_ex(state_->sha, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("OpenSSL gives no SHA-256");
}

Digest::~Digest() = default;

void Digest::Add(std::string_view bytes) {
  if (kind_ == DigestKind::kXxh3) XXH3_128bits_update(state_->xxh, bytes.data(), bytes.size());
  else EVP_DigestUpdate(state_->sha, bytes.data(), bytes.size());
}

std::string Digest::Text() const {
  if (kind_ == DigestKind::kXxh3) {
    XXH128_canonical_t canonical;
    // The canonical form has a fixed byte order, so the text is the same on every processor.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh));
    return Hexadecimal(DigestName(kind_), canonical.digest, sizeof canonical.digest);
  }
  // Finished on a copy, so that Text may be asked again and more added after it.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  bool done = copy && EVP_MD_CTX_copy_ex(copy, state_->sha) == 1 && EVP_DigestFinal_ex(copy, bytes, &length) == 1;
  // Freed before the check, so that the throw leaks nothing; null is accepted if the allocation
  // failed.
  EVP_MD_CTX_free(copy);
  if (!done) throw std::runtime_error("OpenSSL failed to finish a SHA-256");
  return Hexadecimal(DigestName(kind_), bytes, length);
}

}  // namespace driftmark
