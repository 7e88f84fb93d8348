/*
 * Packs four numbers back to back with nothing between them to tell them apart, so Unpack must
 * take them in the order in which Pack puts them. Each TakeNumber shortens the view to start at
 * the next number.
 */
#include "scan/packed_details.h"

#include <cstdint>

namespace driftmark {
namespace {

// Low seven bits go first, the high bit marking that more follow: 300 becomes 0xAC 0x02.
char* PutNumber(char* at, std::uint64_t number) {
  while (number >= 0x80) {
    *at++ = static_cast<char>((number & 0x7F) | 0x80);
    number >>= 7;
  }
  *at++ = static_cast<char>(number);
  return at;
}

std::uint64_t TakeNumber(std::string_view& packed) {
  std::uint64_t number = 0;
  // Input that ends early gives the bits read so far, so an empty view yields 0.
  for (unsigned shift = 0; !packed.empty() && shift < 64; shift += 7) {
    auto group = static_cast<unsigned char>(packed.front());
    packed.remove_prefix(1);
    number |= static_cast<std::uint64_t>(group & 0x7F) << shift;
    if (!(group & 0x80)) break;
  }
  return number;
}

// Signed numbers near zero, of either sign, in few bytes.
std::uint64_t Zigzag(std::uint64_t bits) {
  // The signed shift gives all ones for a negative number: -1 becomes 1, 1 becomes 2, -2 becomes
  // 3.
  return (bits << 1) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) >> 63);
}
std::uint64_t Unzigzag(std::uint64_t zigzag) { return (zigzag >> 1) ^ (~(zigzag & 1) + 1); }

}  // namespace

// The creation time is kept as its distance from the last write, in unsigned arithmetic, so
// that any two times come back exactly.
std::string_view PackedDetails::Pack(const DirectoryRecord& record) {
  auto lastWrite = static_cast<std::uint64_t>(record.lastWriteTime);
  char* end = PutNumber(bytes_, record.Size());
  end = PutNumber(end, record.attributes);
  end = PutNumber(end, Zigzag(lastWrite));
  // A creation 10 units before the last write gives -10, zigzag 19, a single byte.
  end = PutNumber(end, Zigzag(static_cast<std::uint64_t>(record.creationTime) - lastWrite));
  return {bytes_, static_cast<std::size_t>(end - bytes_)};
}

void PackedDetails::Unpack(std::string_view packed, DirectoryRecord& record) {
  std::uint64_t size = TakeNumber(packed);
  record.sizeHigh = static_cast<std::uint32_t>(size >> 32);
  record.sizeLow = static_cast<std::uint32_t>(size);
  record.attributes = static_cast<std::uint32_t>(TakeNumber(packed));
  std::uint64_t lastWrite = Unzigzag(TakeNumber(packed));
  record.lastWriteTime = static_cast<FileTime>(lastWrite);
  record.creationTime = static_cast<FileTime>(lastWrite + Unzigzag(TakeNumber(packed)));
}

}  // namespace driftmark
