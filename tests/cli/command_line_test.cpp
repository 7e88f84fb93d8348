/*
 * Checks what the command line answers before any drive work starts: help and version texts on
 * request, and a refusal for arguments that cannot be used. The refusals are a table of cases run
 * through one parameterized test, which matches the whole of standard error against a pattern
 * built from the case. Requested text belongs on standard output with status 0, a refusal on
 * standard error with status 2, and in both the other stream stays empty.
 */
#include <regex>

#include "cli_fixture.h"
#include "support/case_names.h"
#include "platform/version.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using CommandLineTest = CliTest;

TEST_F(CommandLineTest, HelpAndVersionAnswerOnStandardOutput) {
  CliRun help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  // Only fragments are looked for, so other help wording can change freely; the usage line and the
  // example are what must stay.
  EXPECT_NE(help.out.find("Usage: driftmark-cli [OPTIONS] SUBCOMMAND"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("driftmark-cli changes /mnt/data || notify"), std::string::npos) << "an example";
  EXPECT_EQ(help.err, "");

  // DRIVE is left out on purpose: the help request has to win over the missing argument, which
  // without --help is refused with status 2, as the NoDrive case shows.
  CliRun commandHelp = Cli({"changes", "--help"});
  EXPECT_EQ(commandHelp.status, 0);
  EXPECT_NE(commandHelp.out.find("Usage: driftmark-cli changes [OPTIONS] DRIVE"), std::string::npos) << commandHelp.out;
  EXPECT_NE(commandHelp.out.find("--snapshot"), std::string::npos);

  CliRun version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version is compared whole: one line with the program's name, a space and the version, so
  // that a script can split it.
  EXPECT_EQ(version.out, std::string("driftmark-cli ") + kProgramVersion + "\n");
  EXPECT_EQ(version.err, "");
}

// One refused command line and the message it must give. Both texts are pasted into a regular
// expression, so brackets and dots meant literally need a backslash, as in \[OPTIONS\] and 1\.5.
struct BadArguments {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits.
  const char* label;
  std::vector<std::string> arguments;
  const char* problem;  // the first line of standard error, a regular expression
  const char* usage;    // the usage line that follows
};

// Joins the drive scene with the case table. Each case gets a fixture of its own, so nothing one
// run leaves in the scene can reach the next.
class BadArgumentsTest : public CliTest, public ::testing::WithParamInterface<BadArguments> {};

TEST_P(BadArgumentsTest, TellTheProblemAndTheUsageAndDoNothing) {
  CliRun run = Cli(GetParam().arguments);
  // Status 2 keeps a mistyped command apart from 1, with which changes and diff report that they
  // found differences.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  Lines err = LinesOfText(run.err);
  std::smatch match;
  // Three lines are expected: the problem, the usage of the innermost command that was recognized,
  // and the pointer to --help. regex_match must consume all of standard error, so an extra line
  // fails the case. A dot matches no line break, which keeps a loose problem such as .*-o.* within
  // the first line.
  std::regex problem(std::string("driftmark-cli: ") + GetParam().problem + "\n" + GetParam().usage +
                     "\nRun '.*--help' for more information.\n");
  EXPECT_TRUE(std::regex_match(run.err, match, problem)) << run.err;
  // An empty name lists the root of D:, the working folder itself, so a Snapshots or Reports
  // folder made before the refusal would show up here.
  EXPECT_TRUE(FilesIn("").empty()) << "no working folder made";
}

// Names such as a, b and old.txt stand for files that no case creates: the argument problem has to
// be told before anything is opened. Several cases sit on an edge. "snap" is not taken as short
// for snapshot, "-1" is read as the value of --keep rather than as an option, and the long row of
// nines is larger than a 64-bit integer holds and must be refused, not wrapped or cut to a usable
// count. The closing lambda names each test by its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArgumentsTest,
    ::testing::Values(
        BadArguments{"NoCommand", {}, "A subcommand is required", "Usage: driftmark-cli \\[OPTIONS\\] SUBCOMMAND"},
        BadArguments{
            "UnknownCommand", {"snap", "C:"}, "no such command: snap", "Usage: driftmark-cli \\[OPTIONS\\] SUBCOMMAND"},
        BadArguments{"UnknownOption",
                     {"snapshot", "C:", "--bogus"},
                     "The following argument was not expected: --bogus",
                     "Usage: driftmark-cli snapshot \\[OPTIONS\\] DRIVE"},
        BadArguments{"NoDrive", {"changes"}, "DRIVE is required", "Usage: driftmark-cli changes \\[OPTIONS\\] DRIVE"},
        BadArguments{
            "OneSnapshot", {"diff", "old.txt"}, "NEW is required", "Usage: driftmark-cli diff \\[OPTIONS\\] OLD NEW"},
        BadArguments{"DirAndOutput",
                     {"changes", "C:", "--dir", "x", "-o", "y"},
                     "--dir excludes --output",
                     "Usage: driftmark-cli changes \\[OPTIONS\\] DRIVE"},
        BadArguments{"JsonOnStandardOutput",
                     {"diff", "a", "b", "--json", "-o", "-"},
                     "--json and -o - both write to standard output: choose one",
                     "Usage: driftmark-cli diff \\[OPTIONS\\] OLD NEW"},
        BadArguments{"OutputForASnapshot",
                     {"snapshot", "C:", "-o", "x"},
                     ".*-o.*",
                     "Usage: driftmark-cli snapshot \\[OPTIONS\\] DRIVE"},
        // An empty name (an unset variable) is no file: taken as not given, the output would go elsewhere.
        BadArguments{"EmptyOutput",
                     {"changes", "C:", "-o", ""},
                     "--output: an empty name names no file or folder",
                     "Usage: driftmark-cli changes \\[OPTIONS\\] DRIVE"},
        BadArguments{"EmptyMetrics",
                     {"diff", "a", "b", "--metrics", ""},
                     "--metrics: an empty name names no file or folder",
                     "Usage: driftmark-cli diff \\[OPTIONS\\] OLD NEW"},
        BadArguments{"EmptyDir",
                     {"snapshot", "C:", "--dir", ""},
                     "--dir: an empty name names no file or folder",
                     "Usage: driftmark-cli snapshot \\[OPTIONS\\] DRIVE"},
        BadArguments{"EmptySnapshot",
                     {"changes", "C:", "--snapshot", ""},
                     "--snapshot: an empty name names no file or folder",
                     "Usage: driftmark-cli changes \\[OPTIONS\\] DRIVE"},
        BadArguments{"EmptyExcludeFrom",
                     {"changes", "C:", "--exclude-from", ""},
                     "--exclude-from: an empty name names no file or folder",
                     "Usage: driftmark-cli changes \\[OPTIONS\\] DRIVE"},
        BadArguments{"KeepNone",
                     {"snapshot", "C:", "--keep", "0"},
                     "--keep: \"0\" is not a whole number from 1 up: the number of newest files to keep",
                     "Usage: driftmark-cli snapshot \\[OPTIONS\\] DRIVE"},
        BadArguments{"KeepBelowNone",
                     {"changes", "C:", "--keep", "-1"},
                     "--keep: \"-1\" is not a whole number from 1 up: the number of newest files to keep",
                     "Usage: driftmark-cli changes \\[OPTIONS\\] DRIVE"},
        BadArguments{"KeepAFraction",
                     {"snapshot", "C:", "--keep", "1.5"},
                     "--keep: \"1\\.5\" is not a whole number from 1 up: the number of newest files to keep",
                     "Usage: driftmark-cli snapshot \\[OPTIONS\\] DRIVE"},
        BadArguments{"KeepAWord",
                     {"snapshot", "C:", "--keep", "all"},
                     "--keep: \"all\" is not a whole number from 1 up: the number of newest files to keep",
                     "Usage: driftmark-cli snapshot \\[OPTIONS\\] DRIVE"},
        BadArguments{"KeepMoreThanCanBeCounted",
                     {"snapshot", "C:", "--keep", "99999999999999999999999"},
                     "--keep: \"99999999999999999999999\" is not a whole number from 1 up: the number of newest "
                     "files to keep",
                     "Usage: driftmark-cli snapshot \\[OPTIONS\\] DRIVE"},
        BadArguments{"KeyWithoutNew", {"key"}, "A subcommand is required",
                     "Usage: driftmark-cli key \\[OPTIONS\\] SUBCOMMAND"},
        BadArguments{"KeyNewWithoutFile", {"key", "new"}, "FILE is required",
                     "Usage: driftmark-cli key new \\[OPTIONS\\] FILE"},
        BadArguments{"PassphraseWithoutSign",
                     {"snapshot", "C:", "--passphrase-file", "p"},
                     "--passphrase-file requires --sign",
                     "Usage: driftmark-cli snapshot \\[OPTIONS\\] DRIVE"},
        BadArguments{"EmptyVerify",
                     {"changes", "C:", "--verify", ""},
                     "--verify: an empty name names no file or folder",
                     "Usage: driftmark-cli changes \\[OPTIONS\\] DRIVE"}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace driftmark::testing
