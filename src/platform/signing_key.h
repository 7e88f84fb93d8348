#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace driftmark {

// An Ed25519 key (OpenSSL), private or public. A private key is kept as encrypted PKCS#8 PEM
// (AES-256-CBC, its key derived from a passphrase), a public one as SubjectPublicKeyInfo PEM.
// Errors throw std::invalid_argument with the reason, for the caller to name the file.
class SigningKey {
 public:
  ~SigningKey();
  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;

  // A new key pair.
  static SigningKey Generate();
  // That PEM text is an encrypted private key's, told without its passphrase: refuses a
  // public key, a private key kept unencrypted and text that is no key, each by its reason.
  static void RequirePrivatePem(std::string_view pem);
  // The private key of PEM text; refuses a public key, a key of another kind, text that is no
  // key and a wrong passphrase, each by its reason.
  static SigningKey PrivateFromPem(std::string_view pem, const std::string& passphrase);
  // The public key of PEM text; refuses a private key, a key of another kind and text that is
  // no key.
  static SigningKey PublicFromPem(std::string_view pem);

  // Of a private key: its PEM text, encrypted by the passphrase.
  std::string PrivatePem(const std::string& passphrase) const;
  std::string PublicPem() const;
  // The SHA-256 of the raw 32-byte public key, in lowercase hexadecimal: what a user compares.
  std::string Fingerprint() const;

  // Of a private key: the 64-byte signature of message.
  std::string Sign(std::string_view message) const;
  // Whether signature is this key's of message.
  bool Verifies(std::string_view message, std::string_view signature) const;

 private:
  struct Pkey;
  explicit SigningKey(std::unique_ptr<Pkey> key);
  std::unique_ptr<Pkey> key_;
};

// The key of the file at a host path: throws IoError naming it and why it is no such key
// (missing, no key, the other half, a wrong passphrase). The passphrase is asked for only
// once the file shows itself an encrypted private key.
SigningKey PublicKeyFile(const std::string& hostPath);
SigningKey PrivateKeyFile(const std::string& hostPath, const std::function<std::string()>& passphrase);

}  // namespace driftmark
