#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/byte_arena.h"

namespace driftmark {

// A set of paths matched by their exact bytes: each path kept once in an arena, found through
// an open-addressing table of 32-bit handles and hashes, so that adding, finding and removing cost O(1)
// and no object is made per path. A removed path's bytes stay in the arena until it goes.
// A path may carry bytes of its own (a file's details line), kept beside it in the arena
// after an LF, which no path holds.
class PathTable {
 public:
  using Handle = std::uint32_t;

  // False when the path is present already; the bytes it carries then stay as they were.
  bool Insert(std::string_view path, std::string_view carried = {});
  // False when the path is not present.
  bool Erase(std::string_view path);
  std::size_t Size() const { return count_; }
  // The bytes that a present path carries; null when the path is not present.
  std::optional<std::string_view> Find(std::string_view path) const;

  // The handles of the paths present, in no particular order.
  std::vector<Handle> Handles() const;
  // The path, and the bytes it carries.
  std::string_view View(Handle handle) const { return PathOf(arena_.View(handle)); }
  std::string_view Carried(Handle handle) const;
  // Frees the table: the set is empty from then on, but handles taken before still view
  // their paths.
  void DropIndex();

 private:
  static constexpr Handle kEmpty = 0xFFFFFFFF;
  static constexpr Handle kRemoved = 0xFFFFFFFE;

  // A path's handle with the low 32 bits of its hash: most slots that a search passes are
  // told apart by the hash, without reading their path from the arena, and a rehash places
  // every path without reading it.
  struct Slot {
    Handle handle = kEmpty;
    std::uint32_t hash = 0;
  };

  static std::string_view PathOf(std::string_view stored);

  // The slot that holds path (whose hash is given), or the slot where it would go (the first
  // removed one passed, else the empty one that ended the search).
  std::size_t SlotFor(std::string_view path, std::uint32_t hash, bool& found) const;
  void Rehash(std::size_t slotCount);

  ByteArena arena_;
  std::vector<Slot> slots_;  // a power of two in size
  std::size_t count_ = 0;
  std::size_t removed_ = 0;  // slots marked kRemoved
};

}  // namespace driftmark
