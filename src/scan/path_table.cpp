#include "scan/path_table.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace driftmark {
namespace {

constexpr std::size_t kSmallestTable = 16;

// Eight bytes at a step, each step mixed by a multiplication: paths are long and share long
// prefixes, and a general-purpose string hash spends several times as long on them. The last
// mix brings the high bits down to the low ones, which pick the slot.
std::size_t HashOf(std::string_view path) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = path.size() * kMultiplier;
  const char* bytes = path.data();
  std::size_t left = path.size();
  for (; left >= 8; bytes += 8, left -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    hash = std::rotl((hash ^ word) * kMultiplier, 29);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes, left);
  hash = (hash ^ tail) * kMultiplier;
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

}  // namespace

std::size_t PathTable::SlotFor(std::string_view path, bool& found) const {
  std::size_t mask = slots_.size() - 1;
  std::size_t firstRemoved = slots_.size();
  for (std::size_t slot = HashOf(path) & mask;; slot = (slot + 1) & mask) {
    Handle handle = slots_[slot];
    if (handle == kEmpty) {
      found = false;
      return firstRemoved < slots_.size() ? firstRemoved : slot;
    }
    if (handle == kRemoved) {
      if (firstRemoved == slots_.size()) firstRemoved = slot;
    } else if (arena_.View(handle) == path) {
      found = true;
      return slot;
    }
  }
}

bool PathTable::Insert(std::string_view path) {
  // At most three quarters of the slots in use, so that a search ends soon.
  if ((count_ + removed_ + 1) * 4 > slots_.size() * 3)
    Rehash(std::max(kSmallestTable, std::bit_ceil((count_ + 1) * 2)));
  bool found = false;
  std::size_t slot = SlotFor(path, found);
  if (found) return false;
  ByteArena::Handle handle = arena_.Append(path);
  if (handle >= kRemoved) throw std::length_error("too many paths of one length");
  if (slots_[slot] == kRemoved) --removed_;
  slots_[slot] = static_cast<Handle>(handle);
  ++count_;
  return true;
}

bool PathTable::Erase(std::string_view path) {
  if (count_ == 0) return false;
  bool found = false;
  std::size_t slot = SlotFor(path, found);
  if (!found) return false;
  slots_[slot] = kRemoved;
  --count_;
  ++removed_;
  return true;
}

bool PathTable::Contains(std::string_view path) const {
  bool found = false;
  if (count_ > 0) SlotFor(path, found);
  return found;
}

std::vector<PathTable::Handle> PathTable::Handles() const {
  std::vector<Handle> handles;
  handles.reserve(count_);
  for (Handle handle : slots_)
    if (handle != kEmpty && handle != kRemoved) handles.push_back(handle);
  return handles;
}

void PathTable::DropIndex() {
  std::vector<Handle>().swap(slots_);
  count_ = 0;
  removed_ = 0;
}

void PathTable::Rehash(std::size_t slotCount) {
  std::vector<Handle> old(slotCount, kEmpty);
  old.swap(slots_);
  removed_ = 0;
  std::size_t mask = slots_.size() - 1;
  for (Handle handle : old) {
    if (handle == kEmpty || handle == kRemoved) continue;
    std::size_t slot = HashOf(arena_.View(handle)) & mask;
    while (slots_[slot] != kEmpty) slot = (slot + 1) & mask;
    slots_[slot] = handle;
  }
}

}  // namespace driftmark
