#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/byte_arena.h"

namespace driftmark {

// The modified or the deleted entries of a pass: (path, stored details line) pairs, listed in
// name order (case-insensitive in the user's locale, ties broken by the exact bytes). A path
// is listed once: the first pair added for it wins; paths are the same only byte for byte.
class ChangeList {
 public:
  void Add(std::string_view path, std::string_view details);
  void ForEach(const std::function<void(std::string_view path, std::string_view details)>& visit) const;

 private:
  // A pair is kept as path + LF + details: a line read from a snapshot holds no LF.
  static std::string_view PathOf(std::string_view pair);

  ByteArena pairs_;
  std::vector<ByteArena::Handle> handles_;
};

}  // namespace driftmark
