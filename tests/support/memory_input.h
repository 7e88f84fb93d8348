#pragma once

#include <algorithm>
#include <string>

#include "platform/text_file.h"

namespace driftmark::testing {

// An input file in memory that hands out at most chunk bytes per read, so that line ends
// fall on every possible place relative to the reader's reads.
class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(std::string bytes, std::size_t chunk = static_cast<std::size_t>(-1))
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    std::size_t count = std::min({size, chunk_, bytes_.size() - offset_});
    bytes_.copy(buffer, count, offset_);
    offset_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

}  // namespace driftmark::testing
