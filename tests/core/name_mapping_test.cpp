#include "platform/name_mapping.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

struct MappingCase {
  const char* label;
  std::string host;
  std::string program;
};

class NameMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(NameMappingTest, MapsToTheProgramFormAndBack) {
  const MappingCase& c = GetParam();
  EXPECT_EQ(ProgramName(c.host), c.program) << c.label;
  EXPECT_EQ(HostName(c.program), c.host) << c.label;
}

// U+F000 + b in UTF-8 is EF, 80 | (b >> 6), 80 | (b & 3F).
INSTANTIATE_TEST_SUITE_P(
    Names, NameMappingTest,
    ::testing::Values(
        MappingCase{"newline", "a\nb", "a\xEF\x80\x8A" "b"},
        MappingCase{"carriage return", "a\rb", "a\xEF\x80\x8D" "b"},
        MappingCase{"tab", "\tx", "\xEF\x80\x89x"},
        MappingCase{"backslash", "a\\b", "a\xEF\x81\x9C" "b"},
        MappingCase{"delete", "x\x7F", "x\xEF\x81\xBF"},
        MappingCase{"first control byte", "\x01", "\xEF\x80\x81"},
        MappingCase{"last control byte", "\x1F", "\xEF\x80\x9F"},
        MappingCase{"escape byte", "\x1B[0m", "\xEF\x80\x9B[0m"},
        MappingCase{"control bytes in a row", "\r\n", "\xEF\x80\x8D\xEF\x80\x8A"},
        MappingCase{"plain ASCII", "Report 2003 (final).txt", "Report 2003 (final).txt"},
        MappingCase{"blank, slash-free punctuation", " ~!@#$%^&*()_+{}|:\"<>?", " ~!@#$%^&*()_+{}|:\"<>?"},
        MappingCase{"UTF-8 letters", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC"},
        MappingCase{"four-byte UTF-8", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        MappingCase{"invalid UTF-8 bytes", "\xFF\xFE\x80\xC3(", "\xFF\xFE\x80\xC3("},
        MappingCase{"Latin-1 name", "caf\xE9", "caf\xE9"},
        MappingCase{"lone lead byte EF", "x\xEF", "x\xEF"},
        MappingCase{"EF before ordinary bytes", "\xEF\x80" "A", "\xEF\x80" "A"},
        MappingCase{"empty", "", ""}),
    testing::LabelName());

TEST(NameMapping, EveryByteValueRoundTrips) {
  for (int value = 0; value < 256; ++value) {
    std::string host{'a', static_cast<char>(value), 'z'};
    std::string program = ProgramName(host);
    EXPECT_EQ(HostName(program), host) << "byte " << value;
    bool mapped = value == '\\' || (value >= 0x01 && value <= 0x1F) || value == 0x7F;
    if (mapped) {
      EXPECT_EQ(program.size(), 5u) << "byte " << value;
      EXPECT_EQ(program.find_first_of(std::string("\\\r\n\x7F", 4)), std::string::npos) << "byte " << value;
    } else {
      EXPECT_EQ(program, host) << "byte " << value;
    }
  }
}

TEST(NameMapping, EveryPairOfByteValuesRoundTrips) {
  // Pairs catch a mapped byte that changes how its neighbour is read back.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      std::string host{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(HostName(ProgramName(host)), host) << "bytes " << first << ", " << second;
    }
  }
}

TEST(NameMapping, NamesThatHoldTheProgramFormsAlreadyStayDistinct) {
  // A name may already hold U+F00A (such characters come from names that other systems
  // escaped the same way); it must not read back as the newline that U+F00A stands for.
  const std::string names[] = {"a\n", "a\xEF\x80\x8A", "a\\", "a\xEF\x81\x9C", "\xEF\x81\xBF", "\x7F",
                               "a\xEF\x83\xAF", "a\xEF\xEF\x80\x8A"};
  for (const std::string& host : names) {
    EXPECT_EQ(HostName(ProgramName(host)), host) << "name of " << host.size() << " bytes";
    for (const std::string& other : names) {
      if (other == host) continue;
      EXPECT_NE(ProgramName(host), ProgramName(other));
    }
  }
}

TEST(NameMapping, ProgramFormsWithoutAMappedByteReadBackUnchanged) {
  // U+F041 stands for "A", which is never mapped, so it is an ordinary character.
  EXPECT_EQ(HostName("\xEF\x81\x81"), "\xEF\x81\x81");
  // A cut-off form at the end of a name is no mapped byte either.
  EXPECT_EQ(HostName("x\xEF\x80"), "x\xEF\x80");
}

}  // namespace
}  // namespace driftmark
