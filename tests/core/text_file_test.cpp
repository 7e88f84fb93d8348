#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "support/case_names.h"
#include "support/expect_io_error.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "support/memory_input.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::ExpectIoError;
using testing::ReadBytes;
using testing::TempFolder;
using testing::TestPlatform;

// An output file in memory that records each write the writer makes.
class MemoryOutput : public OutputFile {
 public:
  explicit MemoryOutput(std::vector<std::string>& writes, bool& closed) : writes_(writes), closed_(closed) {}
  void Write(std::string_view bytes) override { writes_.emplace_back(bytes); }
  void Close() override { closed_ = true; }

 private:
  std::vector<std::string>& writes_;
  bool& closed_;
};

using testing::MemoryInput;

std::vector<std::string> ReadAll(std::string bytes, std::size_t chunk,
                                 std::size_t maxLineLength = LineReader::kNoLimit) {
  LineReader reader(std::make_unique<MemoryInput>(std::move(bytes), chunk));
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line, maxLineLength)) lines.push_back(line);
  EXPECT_FALSE(reader.ReadLine(line)) << "a reader at its end stays there";
  EXPECT_EQ(line, "");
  return lines;
}

TEST(TextWriter, EndsEveryLineWithCrLf) {
  std::vector<std::string> writes;
  bool closed = false;
  TextWriter writer(std::make_unique<MemoryOutput>(writes, closed));
  writer.WriteLine("12345");
  writer.WriteLine("");
  writer.Append("Directory: ");
  writer.Append("C:\\");
  writer.EndLine();
  EXPECT_TRUE(writes.empty()) << "small output stays in the buffer until Close";
  writer.Close();
  EXPECT_TRUE(closed);
  std::string all;
  for (const std::string& write : writes) all += write;
  EXPECT_EQ(all, "12345\r\n\r\nDirectory: C:\\\r\n");
}

TEST(TextWriter, WritesThroughInLargePiecesAndLosesNothing) {
  std::vector<std::string> writes;
  bool closed = false;
  TextWriter writer(std::make_unique<MemoryOutput>(writes, closed));
  std::string expected;
  for (int i = 0; i < 40000; ++i) {
    std::string line = "File: C:\\folder\\file number " + std::to_string(i) + ".txt";
    writer.WriteLine(line);
    expected += line + "\r\n";
  }
  EXPECT_FALSE(writes.empty()) << "more than a buffer's worth is written before Close";
  for (const std::string& write : writes) EXPECT_GE(write.size(), std::size_t{1} << 20);
  writer.Close();
  std::string all;
  for (const std::string& write : writes) all += write;
  EXPECT_EQ(all, expected);
}

TEST(TextWriter, AnUnclosedWriterWritesNothingMore) {
  std::vector<std::string> writes;
  bool closed = false;
  {
    TextWriter writer(std::make_unique<MemoryOutput>(writes, closed));
    writer.WriteLine("lost on purpose: the caller deletes the file");
  }
  EXPECT_TRUE(writes.empty());
  EXPECT_FALSE(closed);
}

// Drive C is a temporary folder, for the tests that need a real file.
class RealFileTest : public ::testing::Test {
 protected:
  RealFileTest() { platform.AddDrive('C', drive.Path()); }

  TempFolder drive;
  TestPlatform platform;
};

TEST_F(RealFileTest, TheWriterWritesARealFile) {
  TextWriter writer(platform.CreateNewFile({.folder = "C:\\", .name = "out.txt"}));
  writer.WriteLine("one");
  writer.WriteLine("two");
  writer.Close();
  EXPECT_EQ(ReadBytes(drive.Path() + "/out.txt"), "one\r\ntwo\r\n");
}

TEST_F(RealFileTest, AFailedWriteIsAnErrorNamingTheFile) {
  platform.failWritesAfter["out.txt"] = 4;
  TextWriter writer(platform.CreateNewFile({.folder = "C:\\", .name = "out.txt"}));
  writer.WriteLine("one");
  writer.WriteLine("two");
  IoError error = ExpectIoError([&] { writer.Close(); });
  EXPECT_EQ(error.Path(), "C:\\out.txt");
  EXPECT_EQ(error.Reason(), "No space left on device");
}

struct LinesCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> lines;
};

class LineReaderTest : public ::testing::TestWithParam<std::tuple<LinesCase, std::size_t>> {};

TEST_P(LineReaderTest, SplitsAtEveryKindOfLineEnd) {
  const auto& [c, chunk] = GetParam();
  EXPECT_EQ(ReadAll(c.bytes, chunk), c.lines) << c.label << ", reads of " << chunk << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LineReaderTest,
    ::testing::Combine(
        ::testing::Values(LinesCase{"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
                          LinesCase{"lone LF", "one\ntwo\n", {"one", "two"}},
                          LinesCase{"lone CR", "one\rtwo\r", {"one", "two"}},
                          LinesCase{"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                          LinesCase{"last line without an end", "one\r\ntwo", {"one", "two"}},
                          LinesCase{"empty last line", "12345\r\n\r\n", {"12345", ""}},
                          LinesCase{"empty lines in a row", "\r\n\r\n\r\nx\r\n", {"", "", "", "x"}},
                          LinesCase{"LF then CR is two ends", "a\n\rb", {"a", "", "b"}},
                          LinesCase{"CR CR LF is two ends", "a\r\r\nb", {"a", "", "b"}},
                          LinesCase{"CR LF LF is two ends", "a\r\n\nb", {"a", "", "b"}},
                          LinesCase{"a lone CR ends the file", "a\r", {"a"}},
                          LinesCase{"only a line end", "\r\n", {""}},
                          LinesCase{"empty file", "", {}},
                          LinesCase{"zero bytes stay in the line", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
                          LinesCase{"snapshot head", "4096\r\n\r\nDirectory: C:\\\r\n",
                                    {"4096", "", "Directory: C:\\"}}),
        ::testing::Values(std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20)));

TEST(LineReader, CutsALongLineAndSkipsItsRest) {
  for (std::size_t chunk : {std::size_t{1}, std::size_t{4}, std::size_t{1} << 20}) {
    EXPECT_EQ(ReadAll("abcdefgh\r\nxy\r\n", chunk, 3), (std::vector<std::string>{"abc", "xy"})) << chunk;
    EXPECT_EQ(ReadAll("abc\r\nabcd\rx", chunk, 3), (std::vector<std::string>{"abc", "abc", "x"})) << chunk;
    EXPECT_EQ(ReadAll("abcdef", chunk, 0), (std::vector<std::string>{""})) << chunk;
  }
}

TEST_F(RealFileTest, TheReaderReadsLinesLongerThanItsBuffer) {
  std::string longLine(300 * 1024, 'x');
  longLine[0] = 'a';
  longLine.back() = 'z';
  drive.WriteFile("long.txt", longLine + "\r\n" + "short\r\n" + std::string(600 * 1024, 'q') + "\n" + "end");

  LineReader reader(platform.OpenFile("C:\\long.txt"));
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, longLine);
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "short");
  ASSERT_TRUE(reader.ReadLine(line, 10));
  EXPECT_EQ(line, "qqqqqqqqqq");
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "end");
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST_F(RealFileTest, ACrLfSplitAcrossTheReadersBufferEdgeIsOneLineEnd) {
  // The reader fills 256 KiB at a time from a real file: put the CR last in the first fill.
  std::string first(256 * 1024 - 1, 'f');
  drive.WriteFile("edge.txt", first + "\r\nsecond\r\n");
  LineReader reader(platform.OpenFile("C:\\edge.txt"));
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, first);
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "second");
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
}  // namespace driftmark
