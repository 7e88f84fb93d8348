/*
 * Sends the size, attributes and times of a record through their packed bytes and back, and checks
 * that nothing is lost on the way. Each case fills one record, packs it, unpacks the bytes into a
 * second record and compares the two field by field. Last, both records must give the same text
 * from DescribeFile.
 */
#include "scan/packed_details.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "snapshot/details_line.h"
#include "support/case_names.h"
#include "support/time_zone.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

struct PackCase {
  const char* label;
  std::uint64_t size;
  std::uint32_t attributes;
  FileTime created;
  FileTime written;
};

class PackedDetailsTest : public ::testing::TestWithParam<PackCase> {};

// What the index keeps of a file gives back every field of its details line, whatever their
// values, and the same details line.
TEST_P(PackedDetailsTest, GiveBackTheFieldsOfTheDetailsLine) {
  const PackCase& given = GetParam();
  DirectoryRecord record;
  // (5 << 32) + 7 goes in as a high half of 5 and a low half of 7, and Size() must join them
  // again.
  record.sizeHigh = static_cast<std::uint32_t>(given.size >> 32);
  record.sizeLow = static_cast<std::uint32_t>(given.size);
  record.attributes = given.attributes;
  record.creationTime = given.created;
  record.lastWriteTime = given.written;
  PackedDetails packed;
  std::string bytes(packed.Pack(record));
  DirectoryRecord unpacked;
  // The two records differ in name here, so their details lines agree only if this leftover does
  // not reach the line.
  unpacked.name = "stale";
  PackedDetails::Unpack(bytes, unpacked);
  EXPECT_EQ(unpacked.Size(), given.size) << given.label;
  EXPECT_EQ(unpacked.attributes, given.attributes) << given.label;
  EXPECT_EQ(unpacked.creationTime, given.created) << given.label;
  EXPECT_EQ(unpacked.lastWriteTime, given.written) << given.label;
  testing::ZoneGuard zone("Europe/Berlin");
  EXPECT_EQ(DescribeFile(unpacked), DescribeFile(record)) << given.label;
}

// The distance between these two overflows FileTime, so a packing that stored one time relative to
// the other would still have to come out right, whichever is the later.
constexpr FileTime kMinTime = std::numeric_limits<FileTime>::min();
constexpr FileTime kMaxTime = std::numeric_limits<FileTime>::max();

INSTANTIATE_TEST_SUITE_P(
    Records, PackedDetailsTest,
    ::testing::Values(PackCase{"all zero", 0, 0, 0, 0},
                      PackCase{"a usual file", 512, 32, 1388534400123, 1704067200999},
                      PackCase{"created after the last write", 1, 33, 1704067200999, 1388534400123},
                      PackCase{"every attribute", 4096, 1 | 2 | 4 | 16 | 32 | 256 | 2048 | 4096, 5, 5},
                      PackCase{"over 4 GiB", (std::uint64_t{5} << 32) + 7, 32, 1, 2},
                      PackCase{"the largest size", std::numeric_limits<std::uint64_t>::max(), 0xFFFFFFFF, 0, 0},
                      PackCase{"before 1970", 3, 32, -86400001, -1},
                      PackCase{"the ends of time", 3, 32, kMinTime, kMaxTime},
                      PackCase{"the ends of time, the other way", 3, 32, kMaxTime, kMinTime}));

}  // namespace
}  // namespace driftmark
