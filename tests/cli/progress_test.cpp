#include <sstream>
#include <thread>

#include "cli/command_host.h"
#include "cli/terminal_text.h"
#include "cli_fixture.h"
#include "support/case_names.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

struct SafeText {
  const char* label;
  std::string text;
  std::string shown;
};

class TerminalSafeTest : public ::testing::TestWithParam<SafeText> {};

TEST_P(TerminalSafeTest, ShowsPrintableCharactersOnly) { EXPECT_EQ(TerminalSafe(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Cases, TerminalSafeTest,
                         ::testing::Values(SafeText{"Plain", "C:\\a b\\", "C:\\a b\\"},
                                           SafeText{"Utf8", "C:\\caf\xc3\xa9\\\xe2\x82\xac\xf0\x9f\x98\x80",
                                                    "C:\\caf\xc3\xa9\\\xe2\x82\xac\xf0\x9f\x98\x80"},
                                           SafeText{"MappedControlByte",
                                                    "C:\\a\xef\x80\x8a"
                                                    "b",
                                                    "C:\\a\xef\x80\x8a"
                                                    "b"},
                                           SafeText{"Escape", "\x1b[2J\x07", "?[2J?"},
                                           SafeText{"C1Control",
                                                    "a\xc2\x9b"
                                                    "31m",
                                                    "a??31m"},
                                           SafeText{"BrokenSequences", "\xff\xe2\x82 \xc0\xaf", "??? ??"},
                                           SafeText{"Surrogate", "\xed\xa0\x80", "???"}),
                         [](const auto& info) { return info.param.label; });

TEST(ProgressLineTest, FitsTheTerminalKeepingTheFoldersEnd) {
  EXPECT_EQ(ProgressLine({.percent = 42, .filesPerSecond = 1234, .status = "Currently scanning: C:\\a\\"}, 80),
            "[########------------]  42%  1234 files/s  Currently scanning: C:\\a\\");
  EXPECT_EQ(ProgressLine({.percent = 100, .filesPerSecond = 0, .status = "Scan 2: C:\\very\\long\\folder\\"}, 50),
            "[####################] 100%  0 files/s  ...older\\");
  EXPECT_EQ(ProgressLine({.percent = 5, .filesPerSecond = 7, .status = "Scan 1: C:\\\x1b[2J\\"}, 80),
            "[#-------------------]   5%  7 files/s  Scan 1: C:\\?[2J\\");
}

// Drawn on a terminal only, not within the first tenth of a second, and erased at the end.
TEST(CommandHostTest, DrawsOnATerminalAtMostTenTimesASecondAndErasesAtTheEnd) {
  std::ostringstream out;
  std::ostringstream err;
  Console terminal{out, err, true, 80};
  std::atomic<bool> cancel{false};
  {
    CommandHost host(terminal, true, cancel);
    host.ShowStatus("Currently scanning: C:\\");
    EXPECT_EQ(err.str(), "") << "a command done within a tenth of a second draws nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    host.EntryScanned();
    host.ShowProgressCaption(50);
    host.ShowStatus("Currently scanning: C:\\a\\");
    std::string drawn = err.str();
    EXPECT_EQ(drawn.rfind("\r[##########----------]  50%  ", 0), 0u) << drawn;
    EXPECT_NE(drawn.find(" files/s  Currently scanning: C:\\\x1b[K"), std::string::npos) << "one redraw only";
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\r'), 1);
  }
  EXPECT_TRUE(err.str().ends_with("\r\x1b[K")) << "erased at the end";
  EXPECT_EQ(out.str(), "");

  std::ostringstream pipe;
  Console notTerminal{out, pipe, false, 80};
  CommandHost quiet(notTerminal, true, cancel);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  quiet.ShowStatus("Currently scanning: C:\\");
  EXPECT_EQ(pipe.str(), "");
}

TEST(CommandHostTest, TheCancelRequestOutlastsTheScansOwnStopRequest) {
  std::ostringstream out;
  Console console{out, out};
  std::atomic<bool> cancel{false};
  CommandHost host(console, false, cancel);
  EXPECT_FALSE(host.StopRequested());
  cancel = true;
  host.SetStopRequested(false);  // as a scan does when it starts
  EXPECT_TRUE(host.StopRequested());
}

}  // namespace
}  // namespace driftmark::testing
