// Opening a file with the desktop's default application: the opener is started with the file
// as its one argument, in the working folder, and tells when it has ended and why it failed.
#include <poll.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/opener.h"
#include "support/case_names.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::ReadBytes;
using testing::TempFolder;
using testing::TestPlatform;

struct OpenerCase {
  const char* label;
  std::string script;  // the opener's shell script, given the file as $1
  std::optional<std::string> failure;
};

// Drive C holds the file to open and the folder to open it in; the opener is a script of the
// test's own.
class LinuxOpenerTest : public ::testing::TestWithParam<OpenerCase> {
 protected:
  LinuxOpenerTest() {
    platform.AddDrive('C', drive.Path());
    drive.WriteFile("folder/report.txt", "report");
  }

  std::string Script(const std::string& body) {
    std::string path = tools.WriteFile("opener", "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return path;
  }

  // The opener's failure once it has ended; a test fails rather than wait for ever.
  static std::optional<std::string> FailureAtItsEnd(Opener& opener) {
    if (opener.EndDescriptor() >= 0) {
      pollfd end{opener.EndDescriptor(), POLLIN, 0};
      EXPECT_EQ(poll(&end, 1, 10000), 1) << "the opener did not end within 10 s";
    }
    return opener.Failure();
  }

  TempFolder drive;
  TempFolder tools;
  TestPlatform platform;
};

TEST_P(LinuxOpenerTest, TellsWhenItHasEndedAndWhyItFailed) {
  platform.openerProgram = Script(GetParam().script);
  std::unique_ptr<Opener> opener = platform.OpenWithDefaultApp("C:\\folder\\report.txt", "C:\\folder\\");
  std::optional<std::string> failure = FailureAtItsEnd(*opener);
  if (GetParam().failure)
    EXPECT_EQ(failure, platform.openerProgram + GetParam().failure.value());
  else
    EXPECT_EQ(failure, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LinuxOpenerTest,
    ::testing::Values(OpenerCase{"success", "exit 0", std::nullopt},
                      OpenerCase{"ended by a signal", "kill -TERM $$", " was ended by signal 15 (Terminated)"}),
    testing::LabelName());

// The statuses by which xdg-open tells why it could not open a file, in a user's words, and
// any other failure as one.
TEST_F(LinuxOpenerTest, XdgOpensOwnStatusesAreSaidInWords) {
  for (auto [code, words] : {std::pair{1, "the opener did not take its command line"},
                             std::pair{2, "the file is not there"},
                             std::pair{3, "no application is set up to open it"},
                             std::pair{4, "the application that opens it failed"}, std::pair{5, "the opener failed"},
                             std::pair{255, "the opener failed"}}) {
    platform.openerProgram = Script("exit " + std::to_string(code));
    std::unique_ptr<Opener> opener = platform.OpenWithDefaultApp("C:\\folder\\report.txt", "C:\\folder\\");
    EXPECT_EQ(FailureAtItsEnd(*opener), std::string(words) + " (" + platform.openerProgram + " ended with status " +
                                            std::to_string(code) + ")");
  }
}

TEST_F(LinuxOpenerTest, GetsTheFileAsItsOneArgumentInTheWorkingFolder) {
  platform.openerProgram = Script("printf '%s\\n%s' \"$#\" \"$(pwd)\" > \"$1\"");
  std::unique_ptr<Opener> opener = platform.OpenWithDefaultApp("C:\\folder\\report.txt", "C:\\folder\\");
  EXPECT_EQ(FailureAtItsEnd(*opener), std::nullopt);
  EXPECT_EQ(ReadBytes(drive.Path() + "/folder/report.txt"), "1\n" + drive.Path() + "/folder");
}

TEST_F(LinuxOpenerTest, AMissingOpenerIsSaidToBeNotInstalled) {
  platform.openerProgram = "driftmark-no-such-opener";
  std::unique_ptr<Opener> opener = platform.OpenWithDefaultApp("C:\\folder\\report.txt", "C:\\folder\\");
  EXPECT_EQ(opener->EndDescriptor(), -1);
  EXPECT_EQ(opener->Failure(), "driftmark-no-such-opener is not installed");
}

TEST_F(LinuxOpenerTest, AFileOnNoDriveIsNotOpened) {
  std::unique_ptr<Opener> opener = platform.OpenWithDefaultApp("Q:\\report.txt", "Q:\\");
  EXPECT_EQ(opener->EndDescriptor(), -1);
  EXPECT_EQ(opener->Failure(), "it lies on no drive");
}

}  // namespace
}  // namespace driftmark
