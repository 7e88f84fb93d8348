#include "snapshot/details_line.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/platform.h"
#include "snapshot/dated_name.h"
#include "support/case_names.h"
#include "support/time_zone.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::Utc;
using testing::ZoneGuard;

TEST(DatedFileName, SnapshotNamesHaveUnpaddedDateAndPaddedTime) {
  EXPECT_EQ(SnapshotName('C', {2003, 1, 5, 9, 7, 3, 0}), "Snap Of C on 512003, 090703.txt");
  EXPECT_EQ(SnapshotName('C', {2003, 6, 19, 14, 30, 5, 0}), "Snap Of C on 1962003, 143005.txt");
  EXPECT_EQ(DatedFileName("Changes Of ", 'D', {2003, 12, 31, 0, 0, 0, 0}), "Changes Of D on 31122003, 000000.txt");
}

struct DetailsCase {
  const char* label;
  DirectoryRecord record;
  const char* expected;
};

class DescribeFileTest : public ::testing::TestWithParam<DetailsCase> {};

TEST_P(DescribeFileTest, BuildsTheDetailsLine) {
  ZoneGuard utc("UTC0");
  EXPECT_EQ(DescribeFile(GetParam().record), GetParam().expected) << GetParam().label;
}

DirectoryRecord Record(std::uint32_t attributes, std::uint32_t high, std::uint32_t low, FileTime created,
                       FileTime written) {
  DirectoryRecord record;
  record.attributes = attributes;
  record.sizeHigh = high;
  record.sizeLow = low;
  record.creationTime = created;
  record.lastWriteTime = written;
  return record;
}

const FileTime kCreated = Utc(2003, 1, 5, 9, 7, 3, 120);
const FileTime kWritten = Utc(2003, 6, 19, 14, 30, 5, 0);

INSTANTIATE_TEST_SUITE_P(
    Records, DescribeFileTest,
    ::testing::Values(
        DetailsCase{"read-only archived", Record(kReadOnly | kArchive, 0, 512, kCreated, kWritten),
                    "FS: 512 [-R---A---] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0"},
        DetailsCase{"4 GiB", Record(kArchive, 1, 0, kCreated, kWritten),
                    "FS: 4294967296 [-----A---] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0"},
        DetailsCase{"largest size", Record(kArchive, 0xFFFFFFFF, 0xFFFFFFFF, kCreated, kWritten),
                    "FS: 18446744073709551615 [-----A---] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: "
                    "14:30:5:0"},
        DetailsCase{"empty, no attributes", Record(0, 0, 0, kCreated, kWritten),
                    "FS: 0 [N--------] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0"},
        DetailsCase{"hidden system archived", Record(kHidden | kSystem | kArchive, 0, 7, kCreated, kWritten),
                    "FS: 7 [--HS-A---] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0"},
        DetailsCase{"every flag", Record(0xFFFFFFFF, 0, 1, kCreated, kWritten),
                    "FS: 1 [-RHSDATCO] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0"},
        DetailsCase{"other bits only", Record(128 | 512 | 8192, 0, 1, kCreated, kWritten),
                    "FS: 1 [N--------] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0"},
        DetailsCase{"midnight new year", Record(kArchive, 0, 3, Utc(2003, 1, 1, 0, 0, 0, 0), Utc(2003, 1, 1, 0, 0, 0, 0)),
                    "FS: 3 [-----A---] CD: 1-1-2003 CDTime: 0:0:0:0 MD: 1-1-2003 MDTime: 0:0:0:0"}));

TEST(DescribeFile, UsesTheZoneOffsetInForceAtTheFilesOwnTime) {
  // Central Europe: UTC+1 in winter, UTC+2 in summer (switch on 30 March 2003 at 01:00 UTC).
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  DirectoryRecord winter = Record(kArchive, 0, 1, Utc(2003, 3, 30, 0, 59, 59, 999), Utc(2003, 1, 15, 12, 0, 0, 0));
  DirectoryRecord summer = Record(kArchive, 0, 1, Utc(2003, 3, 30, 1, 0, 0, 0), Utc(2003, 7, 15, 12, 0, 0, 0));
  EXPECT_EQ(DescribeFile(winter), "FS: 1 [-----A---] CD: 30-3-2003 CDTime: 1:59:59:999 MD: 15-1-2003 MDTime: 13:0:0:0");
  EXPECT_EQ(DescribeFile(summer), "FS: 1 [-----A---] CD: 30-3-2003 CDTime: 3:0:0:0 MD: 15-7-2003 MDTime: 14:0:0:0");
}

TEST(DescribeFile, TimesBeforeTheEpochKeepTheirMilliseconds) {
  ZoneGuard utc("UTC0");
  DirectoryRecord old = Record(kArchive, 0, 1, Utc(1969, 12, 31, 23, 59, 59, 250), Utc(1969, 12, 31, 23, 59, 59, 250));
  EXPECT_EQ(DescribeFile(old), "FS: 1 [-----A---] CD: 31-12-1969 CDTime: 23:59:59:250 MD: 31-12-1969 MDTime: 23:59:59:250");
}

// Times outside the years 1601 to 9999 of local time are written as the nearer end of them,
// by the snapshot walk's conversion and by the report's alike, whatever the zone.
struct OutOfRangeCase {
  const char* label;
  const char* zone;
  FileTime time;
  const char* written;  // date and time as a details line writes them
};

void PrintTo(const OutOfRangeCase& value, std::ostream* out) { *out << value.label; }

class OutOfRangeTimeTest : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(OutOfRangeTimeTest, IsWrittenAsTheNearerEndOfTheWrittenYears) {
  ZoneGuard zone(GetParam().zone);
  std::string details = DescribeFile(Record(kArchive, 0, 1, GetParam().time, GetParam().time));
  std::string expected = GetParam().written;
  EXPECT_EQ(details.substr(details.find(" MD: ") + 5), expected.substr(0, expected.find(' ')) + " MDTime: " +
                                                            expected.substr(expected.find(' ') + 1));
  LocalTime local = LocalTimeOf(GetParam().time);
  std::string reported;
  AppendDate(reported, local);
  reported += ' ';
  AppendTime(reported, local);
  EXPECT_EQ(reported, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Times, OutOfRangeTimeTest,
    ::testing::Values(
        OutOfRangeCase{"first millisecond kept", "UTC0", Utc(1601, 1, 1, 0, 0, 0, 1), "1-1-1601 0:0:0:1"},
        OutOfRangeCase{"last millisecond kept", "UTC0", Utc(9999, 12, 31, 23, 59, 59, 999), "31-12-9999 23:59:59:999"},
        OutOfRangeCase{"before 1601", "UTC0", Utc(1600, 12, 31, 23, 59, 59, 999), "1-1-1601 0:0:0:0"},
        OutOfRangeCase{"the year 1000", "UTC0", Utc(1000, 6, 1, 12, 0, 0, 0), "1-1-1601 0:0:0:0"},
        OutOfRangeCase{"the year 20000", "UTC0", Utc(9999, 1, 1, 0, 0, 0, 0) * 2, "31-12-9999 23:59:59:999"},
        OutOfRangeCase{"a zone ahead past 9999", "XYZ-14", Utc(9999, 12, 31, 12, 0, 0, 0), "31-12-9999 23:59:59:999"},
        OutOfRangeCase{"a zone behind before 1601", "ABC+12", Utc(1601, 1, 1, 6, 0, 0, 0), "1-1-1601 0:0:0:0"},
        OutOfRangeCase{"a zone ahead within", "XYZ-14", Utc(1600, 12, 31, 12, 0, 0, 0), "1-1-1601 2:0:0:0"},
        OutOfRangeCase{"largest", "CET-1CEST,M3.5.0,M10.5.0/3", LLONG_MAX, "31-12-9999 23:59:59:999"},
        OutOfRangeCase{"smallest", "CET-1CEST,M3.5.0,M10.5.0/3", LLONG_MIN, "1-1-1601 0:0:0:0"}),
    testing::LabelName());

}  // namespace
}  // namespace driftmark
