#include "platform/byte_arena.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace driftmark {
namespace {

constexpr std::size_t kMaxLengthBytes = 10;  // a 64-bit length in 7-bit groups

std::size_t WriteLength(char* out, std::size_t length) {
  std::size_t count = 0;
  do {
    unsigned char group = length & 0x7F;
    length >>= 7;
    out[count++] = static_cast<char>(length != 0 ? group | 0x80 : group);
  } while (length != 0);
  return count;
}

}  // namespace

ByteArena::Handle ByteArena::Append(std::string_view bytes) {
  char length[kMaxLengthBytes];
  std::size_t lengthBytes = WriteLength(length, bytes.size());
  std::size_t needed = lengthBytes + bytes.size();
  if (needed > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a string of 4 GiB or more");
  if (chunks_.empty() || chunks_.back().size - used_ < needed) StartChunk(needed);
  Chunk& chunk = chunks_.back();
  Handle handle = (static_cast<Handle>(chunks_.size() - 1) << kOffsetBits) | used_;
  std::memcpy(chunk.bytes.get() + used_, length, lengthBytes);
  if (!bytes.empty()) std::memcpy(chunk.bytes.get() + used_ + lengthBytes, bytes.data(), bytes.size());
  used_ += static_cast<std::uint32_t>(needed);
  return handle;
}

std::string_view ByteArena::View(Handle handle) const {
  const Chunk& chunk = chunks_[handle >> kOffsetBits];
  const auto* at = reinterpret_cast<const unsigned char*>(chunk.bytes.get()) + (handle & (kChunkSize - 1));
  std::size_t length = 0;
  for (unsigned shift = 0;; shift += 7) {
    unsigned char group = *at++;
    length |= static_cast<std::size_t>(group & 0x7F) << shift;
    if (!(group & 0x80)) break;
  }
  return {reinterpret_cast<const char*>(at), length};
}

// Chunks start small and grow to kChunkSize, so that an arena holding a few strings stays
// small; a string longer than that gets a chunk of its own (its offset is 0).
void ByteArena::StartChunk(std::size_t needed) {
  std::size_t growing = std::size_t{256} << std::min<std::size_t>(chunks_.size(), 6);
  std::size_t size = std::max(std::min<std::size_t>(growing, kChunkSize), needed);
  chunks_.push_back({std::make_unique_for_overwrite<char[]>(size), static_cast<std::uint32_t>(size)});
  used_ = 0;
}

}  // namespace driftmark
