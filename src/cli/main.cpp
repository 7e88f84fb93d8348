#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <iostream>

#include "cli/command_line.h"
#include "platform/linux_platform.h"

namespace {

int TerminalColumns() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// A request to cancel the running scan, as Stop is in the window: the scans ask the host,
// and the host asks this.
std::atomic<bool> cancelRequested{false};

}  // namespace

int main(int argc, char** argv) {
  // Dates, and the order of names, follow the user's locale, as in the window.
  std::setlocale(LC_ALL, "");
  std::ios::sync_with_stdio(false);
  bool errIsTerminal = isatty(STDERR_FILENO) == 1;
  driftmark::Console console{std::cout, std::cerr, errIsTerminal, errIsTerminal ? TerminalColumns() : 80};
  driftmark::LinuxPlatform platform;
  return driftmark::RunCommandLine(argc, argv, platform, console, cancelRequested);
}
