#pragma once

#include <string_view>

#include "platform/records.h"

namespace driftmark {

// The fields of a file's record that its details line shows (size, attributes, creation and
// last-write time), packed to be kept beside its path in the index of the drive: a few bytes
// each, as most sizes and attribute sets are small and a file's two times close together.
class PackedDetails {
 public:
  // The packed fields of record, valid until the next call.
  std::string_view Pack(const DirectoryRecord& record);

  // Sets the fields that Pack keeps from what it gave; the others are left as they were.
  static void Unpack(std::string_view packed, DirectoryRecord& record);

 private:
  static constexpr std::size_t kRoom = 4 * 10;  // four 64-bit numbers of 7 bits a byte
  char bytes_[kRoom];
};

}  // namespace driftmark
