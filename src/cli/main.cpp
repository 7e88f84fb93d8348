#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <iostream>

#include "cli/command_line.h"
#include "platform/linux_platform.h"
#include "platform/stop_signals.h"
#include "report/working_folders.h"

namespace {

int TerminalColumns() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Nothing but a stop signal cancels a scan of the program itself (the scans' cancel poll
// hears those); in-process tests raise a request of their own through this parameter.
const std::atomic<bool> noOtherCancel{false};

}  // namespace

int main(int argc, char** argv) {
  // Dates, and the order of names, follow the user's locale, as in the window.
  std::setlocale(LC_ALL, "");
  std::ios::sync_with_stdio(false);
  bool errIsTerminal = isatty(STDERR_FILENO) == 1;
  driftmark::Console console{std::cout, std::cerr, errIsTerminal, errIsTerminal ? TerminalColumns() : 80};
  // SIGINT, SIGTERM and SIGHUP cancel a scan as Stop does in the window, leaving no file of
  // it; the program then ends by that signal, so that the shell sees why (status 130 for ^C).
  if (driftmark::Result<void> caught = driftmark::CatchStopSignals(); !caught)
    std::cerr << "driftmark-cli: warning: stop signals cannot be caught: " << std::strerror(caught.Error().number)
              << "; an interrupt ends the program at once\n";
  driftmark::LinuxPlatform platform(driftmark::LettersWithFiles);
  int status = driftmark::RunCommandLine(argc, argv, platform, console, noOtherCancel);
  std::cout.flush();
  std::cerr.flush();
  driftmark::EndByReceivedStopSignal();
  return status;
}
