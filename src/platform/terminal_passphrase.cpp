/*
 * Asks for one line on the controlling terminal itself, so redirected standard input or output
 * does not matter, and restores the saved terminal settings before it returns.
 */
#include "platform/terminal_passphrase.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/stop_signals.h"

namespace driftmark {

std::optional<std::string> AskOnTerminal(const std::string& prompt) {
  int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return std::nullopt;
  termios before{};
  if (tcgetattr(terminal, &before) != 0) {
    close(terminal);
    return std::nullopt;
  }
  termios quiet = before;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // With ECHO off, ECHONL still shows the newline, so later output starts on a fresh line.
  quiet.c_lflag |= ECHONL;
  tcsetattr(terminal, TCSANOW, &quiet);
  ssize_t ignored = write(terminal, prompt.data(), prompt.size());
  (void)ignored;
  std::string line;
  char byte = 0;
  for (;;) {
    ssize_t got = read(terminal, &byte, 1);
    // A stop signal (Ctrl+C) ends the prompt, with the echo put back.
    if (got < 0 && errno == EINTR && ReceivedStopSignal() == 0) continue;
    if (got < 0) {
      tcsetattr(terminal, TCSANOW, &before);
      close(terminal);
      return std::nullopt;
    }
    // End of input counts as the end of the line: what was typed so far is returned, even if
    // empty, and not nullopt.
    if (got == 0 || byte == '\n') break;
    line.push_back(byte);
  }
  tcsetattr(terminal, TCSANOW, &before);
  close(terminal);
  return line;
}

}  // namespace driftmark
