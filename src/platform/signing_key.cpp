/*
 * Makes, reads, writes and uses Ed25519 keys through OpenSSL, each key object owning one OpenSSL
 * handle. PEM text is first judged by its label, then parsed, then checked to be Ed25519, and only
 * then wrapped in a key object. Text that fails one of these steps throws std::invalid_argument,
 * which the two file functions at the end turn into an IoError with the path. Generating, writing
 * and signing report an OpenSSL failure as std::runtime_error.
 */
#include "platform/signing_key.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <optional>
#include <stdexcept>

#include "platform/digest.h"
#include "platform/io_error.h"
#include "platform/whole_file.h"

namespace driftmark {

// Owns the handle. EVP_PKEY_free accepts null, so a Pkey whose key was never set can be destroyed
// too.
struct SigningKey::Pkey {
  EVP_PKEY* key = nullptr;
  ~Pkey() { EVP_PKEY_free(key); }
};

namespace {

// The reason OpenSSL gives last, and its queue emptied for the next call.
std::string OpenSslReason() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no reason given";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// A memory BIO, for reading or for writing. The one made from text reads that text in place,
// without a copy, so the text must outlive it; the default one grows as OpenSSL writes.
struct Bio {
  BIO* bio;
  explicit Bio(std::string_view text) : bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))) {}
  Bio() : bio(BIO_new(BIO_s_mem())) {}
  ~Bio() { BIO_free(bio); }
  // Copies the bytes out, because data points into memory that goes with the BIO.
  std::string Text() const {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
  }
};

// The passphrase as OpenSSL's PEM reader asks for it; none at all is no passphrase, so that
// an encrypted key is never read without one.
int GivePassphrase(char* buffer, int size, int, void* passphrase) {
  const std::string& text = *static_cast<const std::string*>(passphrase);
  // A passphrase longer than OpenSSL's buffer is refused, not cut, so a shortened one is never
  // tried.
  if (text.empty() || text.size() > static_cast<std::size_t>(size)) return -1;
  text.copy(buffer, text.size());
  return static_cast<int>(text.size());
}

// What kind of PEM text it is, by its first "-----BEGIN" line.
std::string_view PemLabel(std::string_view pem) {
  std::size_t begin = pem.find("-----BEGIN ");
  if (begin == std::string_view::npos) return {};
  // 11 is the length of "-----BEGIN ". In "-----BEGIN PUBLIC KEY-----" the label starts at 11 and
  // the next dashes at 21, which gives "PUBLIC KEY". The result is a view into pem, or empty where
  // either mark is absent.
  std::size_t start = begin + 11;
  std::size_t end = pem.find("-----", start);
  return end == std::string_view::npos ? std::string_view() : pem.substr(start, end - start);
}

bool IsPrivateLabel(std::string_view label) { return label.find("PRIVATE KEY") != std::string_view::npos; }

// Frees the key before it throws, since the callers have not wrapped it yet; when it returns, the
// key is still the caller's to own.
void RequireEd25519(EVP_PKEY* key) {
  if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    throw std::invalid_argument("a key of another kind than Ed25519");
  }
}

}  // namespace

SigningKey::SigningKey(std::unique_ptr<Pkey> key) : key_(std::move(key)) {}
// Defaulted here and not in the header, because unique_ptr can delete a Pkey only where its
// definition is known.
SigningKey::~SigningKey() = default;
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;

SigningKey SigningKey::Generate() {
  auto key = std::make_unique<Pkey>();
  key->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!key->key) throw std::runtime_error("OpenSSL made no Ed25519 key: " + OpenSslReason());
  return SigningKey(std::move(key));
}

void SigningKey::RequirePrivatePem(std::string_view pem) {
  std::string_view label = PemLabel(pem);
  if (label == "PUBLIC KEY") throw std::invalid_argument("a public key, where the private key is wanted");
  // Matching a part of the label lets "PRIVATE KEY" and "RSA PRIVATE KEY" through to the next
  // check, which refuses them for having no passphrase instead of calling them no key.
  if (!IsPrivateLabel(label)) throw std::invalid_argument("no key: not a private key's PEM text");
  if (label != "ENCRYPTED PRIVATE KEY")
    throw std::invalid_argument("a private key kept without a passphrase: make one with driftmark-cli key new");
}

SigningKey SigningKey::PrivateFromPem(std::string_view pem, const std::string& passphrase) {
  // OpenSSL would read an unencrypted key without ever calling GivePassphrase, so the label is
  // checked here for direct callers as well.
  RequirePrivatePem(pem);
  Bio in(pem);
  // The cast only fits the callback's void* argument; GivePassphrase reads the string as const.
  EVP_PKEY* key = PEM_read_bio_PrivateKey(in.bio, nullptr, GivePassphrase, const_cast<std::string*>(&passphrase));
  if (!key) {
    ERR_clear_error();
    // Decryption that fails and a damaged file look alike to OpenSSL: both are said.
    throw std::invalid_argument("cannot be opened: a wrong passphrase, or a damaged key file");
  }
  RequireEd25519(key);
  auto kept = std::make_unique<Pkey>();
  kept->key = key;
  return SigningKey(std::move(kept));
}

SigningKey SigningKey::PublicFromPem(std::string_view pem) {
  std::string_view label = PemLabel(pem);
  if (IsPrivateLabel(label))
    throw std::invalid_argument("a private key, where the public key is wanted: give its FILE.pub");
  if (label != "PUBLIC KEY") throw std::invalid_argument("no key: not a public key's PEM text");
  Bio in(pem);
  EVP_PKEY* key = PEM_read_bio_PUBKEY(in.bio, nullptr, nullptr, nullptr);
  if (!key) throw std::invalid_argument("no key: a damaged public key (" + OpenSslReason() + ")");
  RequireEd25519(key);
  auto kept = std::make_unique<Pkey>();
  kept->key = key;
  return SigningKey(std::move(kept));
}

std::string SigningKey::PrivatePem(const std::string& passphrase) const {
  Bio out;
  // The passphrase goes in directly with its length, so no callback is needed.
  if (PEM_write_bio_PKCS8PrivateKey(out.bio, key_->key, EVP_aes_256_cbc(), passphrase.data(),
                                    static_cast<int>(passphrase.size()), nullptr, nullptr) != 1)
    throw std::runtime_error("OpenSSL wrote no private key: " + OpenSslReason());
  return out.Text();
}

std::string SigningKey::PublicPem() const {
  Bio out;
  if (PEM_write_bio_PUBKEY(out.bio, key_->key) != 1)
    throw std::runtime_error("OpenSSL wrote no public key: " + OpenSslReason());
  return out.Text();
}

std::string SigningKey::Fingerprint() const {
  unsigned char raw[32];
  // Goes in as the room in raw and comes back as the number of bytes written.
  std::size_t length = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key_->key, raw, &length) != 1)
    throw std::runtime_error("OpenSSL gave no public key: " + OpenSslReason());
  Digest digest(DigestKind::kSha256);
  digest.Add({reinterpret_cast<const char*>(raw), length});
  // Drops the digest kind's name and the one separator after it, leaving the digits alone.
  return digest.Text().substr(DigestName(DigestKind::kSha256).size() + 1);
}

std::string SigningKey::Sign(std::string_view message) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  // The digest is null because Ed25519 does its own hashing, and the message must be given whole
  // in one call. A null context ends the chain before it is used.
  bool signed_ = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_->key) == 1 &&
                 EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  // Freed before the throw, so that a failure leaks nothing; null is accepted.
  EVP_MD_CTX_free(context);
  if (!signed_) throw std::runtime_error("OpenSSL signed nothing: " + OpenSslReason());
  signature.resize(length);
  return signature;
}

bool SigningKey::Verifies(std::string_view message, std::string_view signature) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // EVP_DigestVerify gives 1 only for a match, 0 for a mismatch and possibly a negative number for
  // other errors. Comparing with 1 makes all of those false.
  bool holds = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key_->key) == 1 &&
               EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(context);
  // A failed check can leave entries in OpenSSL's queue, which a later OpenSslReason would report
  // as its own.
  ERR_clear_error();
  return holds;
}

namespace {

// A key's PEM text is a few hundred bytes; anything much larger is no key.
constexpr std::size_t kMaxKeyFileBytes = 64 << 10;

std::string KeyFileText(const std::string& hostPath) {
  std::optional<std::string> text = ReadFileWhole(hostPath, kMaxKeyFileBytes);
  // ReadFileWhole returns null for a missing file; here that is an error like the others.
  if (!text) throw IoError(hostPath, "no such key file");
  return *text;
}

}  // namespace

SigningKey PublicKeyFile(const std::string& hostPath) {
  std::string text = KeyFileText(hostPath);
  try {
    return SigningKey::PublicFromPem(text);
  } catch (const std::invalid_argument& error) {
    throw IoError(hostPath, error.what());
  }
}

SigningKey PrivateKeyFile(const std::string& hostPath, const std::function<std::string()>& passphrase) {
  std::string text = KeyFileText(hostPath);
  try {
    // PrivateFromPem makes the same check, but its argument passphrase() would have been evaluated
    // by then and the user already asked.
    SigningKey::RequirePrivatePem(text);
    return SigningKey::PrivateFromPem(text, passphrase());
  } catch (const std::invalid_argument& error) {
    // This also catches a std::invalid_argument thrown by passphrase() itself.
    throw IoError(hostPath, error.what());
  }
}

}  // namespace driftmark
