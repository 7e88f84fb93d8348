/*
 * Keeps an XXH3 digest and a byte count in step, so Text and Length cover the same bytes.
 */
#include "platform/checksum.h"

namespace driftmark {

Checksum::Checksum() : digest_(std::make_unique<Digest>(DigestKind::kXxh3)) {}

Checksum::~Checksum() = default;

void Checksum::Add(std::string_view bytes) {
  digest_->Add(bytes);
  length_ += bytes.size();
}

std::string Checksum::Text() const { return digest_->Text(); }

}  // namespace driftmark
