/*
 * Looks paths up by hashing them and stepping from slot to slot until the path or an empty slot
 * turns up. Insert, Find and Erase share that search through SlotFor; Insert alone adds bytes to
 * the arena and makes the table grow. The slots hold only handles and hashes, so Rehash and
 * DropIndex replace them without touching the stored bytes.
 */
#include "scan/path_table.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace driftmark {
namespace {

constexpr std::size_t kSmallestTable = 16;

// Eight bytes at a step, each step mixed by a multiplication: paths are long and share long
// prefixes, and a general-purpose string hash spends several times as long on them. The last
// mix brings the high bits down to the low ones, which pick the slot.
std::uint32_t HashOf(std::string_view path) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = path.size() * kMultiplier;
  const char* bytes = path.data();
  std::size_t left = path.size();
  for (; left >= 8; bytes += 8, left -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    hash = std::rotl((hash ^ word) * kMultiplier, 29);
  }
  // The last 0 to 7 bytes, padded with zeros. The length mixed in at the start tells a path from
  // one that differs only by trailing zero bytes.
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes, left);
  hash = (hash ^ tail) * kMultiplier;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::string WithCarried(std::string_view path, std::string_view carried) {
  std::string stored;
  stored.reserve(path.size() + 1 + carried.size());
  stored.append(path).append(1, '\n').append(carried);
  return stored;
}

}  // namespace

// Needs at least one empty slot, or the loop would not end: Insert makes room first, and Find and
// Erase return early while count_ is 0. A removed slot does not end the search, since the path may
// lie beyond it.
std::size_t PathTable::SlotFor(std::string_view path, std::uint32_t hash, bool& found) const {
  std::size_t mask = slots_.size() - 1;
  std::size_t firstRemoved = slots_.size();
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& entry = slots_[slot];
    if (entry.handle == kEmpty) {
      found = false;
      return firstRemoved < slots_.size() ? firstRemoved : slot;
    }
    if (entry.handle == kRemoved) {
      if (firstRemoved == slots_.size()) firstRemoved = slot;
    } else if (entry.hash == hash && View(entry.handle) == path) {
      found = true;
      return slot;
    }
  }
}

std::string_view PathTable::PathOf(std::string_view stored) { return stored.substr(0, stored.find('\n')); }

std::string_view PathTable::Carried(Handle handle) const {
  std::string_view stored = arena_.View(handle);
  std::size_t end = stored.find('\n');
  return end == std::string_view::npos ? std::string_view() : stored.substr(end + 1);
}

// With 16 slots, the twelfth path still fits (48 > 48 is false); the thirteenth rehashes to
// bit_ceil(26) = 32. Where removed marks fill the table, the new size may equal the old, and the
// rehash just clears them.
bool PathTable::Insert(std::string_view path, std::string_view carried) {
  // At most three quarters of the slots in use, so that a search ends soon.
  if ((count_ + removed_ + 1) * 4 > slots_.size() * 3)
    Rehash(std::max(kSmallestTable, std::bit_ceil((count_ + 1) * 2)));
  bool found = false;
  std::uint32_t hash = HashOf(path);
  std::size_t slot = SlotFor(path, hash, found);
  if (found) return false;
  ByteArena::Handle handle = carried.empty() ? arena_.Append(path) : arena_.Append(WithCarried(path, carried));
  // The two highest handles are the slot marks, so a path must not get one. The throw comes before
  // the slot and the counts change.
  if (handle >= kRemoved) throw std::length_error("too many paths for one table");
  if (slots_[slot].handle == kRemoved) --removed_;
  slots_[slot] = {static_cast<Handle>(handle), hash};
  ++count_;
  return true;
}

std::optional<std::string_view> PathTable::Find(std::string_view path) const {
  if (count_ == 0) return std::nullopt;
  bool found = false;
  std::size_t slot = SlotFor(path, HashOf(path), found);
  if (!found) return std::nullopt;
  return Carried(slots_[slot].handle);
}

bool PathTable::Erase(std::string_view path) {
  if (count_ == 0) return false;
  bool found = false;
  std::size_t slot = SlotFor(path, HashOf(path), found);
  if (!found) return false;
  // Marked removed, not empty: an empty slot would end searches for paths placed further along.
  slots_[slot].handle = kRemoved;
  --count_;
  ++removed_;
  return true;
}

std::vector<PathTable::Handle> PathTable::Handles() const {
  std::vector<Handle> handles;
  handles.reserve(count_);
  for (const Slot& slot : slots_)
    if (slot.handle != kEmpty && slot.handle != kRemoved) handles.push_back(slot.handle);
  return handles;
}

void PathTable::DropIndex() {
  std::vector<Slot>().swap(slots_);
  count_ = 0;
  removed_ = 0;
}

void PathTable::Rehash(std::size_t slotCount) {
  std::vector<Slot> old(slotCount);
  old.swap(slots_);
  removed_ = 0;
  std::size_t mask = slots_.size() - 1;
  for (const Slot& entry : old) {
    if (entry.handle == kEmpty || entry.handle == kRemoved) continue;
    // The old paths are all distinct, so the first empty slot will do and no path is compared.
    std::size_t slot = entry.hash & mask;
    while (slots_[slot].handle != kEmpty) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

}  // namespace driftmark
