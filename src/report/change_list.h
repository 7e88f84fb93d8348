#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/byte_arena.h"

namespace driftmark {

// One entry of a ChangeList as it is visited.
struct ChangeEntry {
  std::string_view path;
  std::string_view stored;
  std::string_view current;
};

// The modified or the deleted entries of a pass: each a path, the details line that the
// snapshot stored and, where the pass has one to keep, the details line that stands for the
// file now (the newer snapshot's, of two compared), listed in name order (case-insensitive in
// the user's locale, ties broken by the exact bytes). A path is listed once: the first entry
// added for it wins; paths are the same only byte for byte.
class ChangeList {
 public:
  void Add(std::string_view path, std::string_view stored, std::string_view current = {});
  void ForEach(const std::function<void(const ChangeEntry& entry)>& visit) const;

 private:
  // An entry is kept as path + LF + stored + LF + current: a line read from a snapshot holds no LF.
  static std::string_view PathOf(std::string_view entry);

  ByteArena entries_;
  std::vector<ByteArena::Handle> handles_;
};

}  // namespace driftmark
