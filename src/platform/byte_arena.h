#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace driftmark {

// Byte strings stored back to back in chunks, each with its length in front, and addressed
// by a handle. Millions of paths fit without an object or an allocation per path; nothing is
// freed before the whole arena, so a handle stays valid as long as the arena.
class ByteArena {
 public:
  using Handle = std::uint64_t;

  Handle Append(std::string_view bytes);
  std::string_view View(Handle handle) const;

 private:
  static constexpr unsigned kOffsetBits = 14;
  static constexpr std::uint32_t kChunkSize = 1u << kOffsetBits;

  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::uint32_t size = 0;
  };

  // A fresh chunk that holds at least `needed` bytes.
  void StartChunk(std::size_t needed);

  std::vector<Chunk> chunks_;
  std::uint32_t used_ = 0;  // bytes taken in the last chunk
};

}  // namespace driftmark
