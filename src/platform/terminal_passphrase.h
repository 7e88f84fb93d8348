#pragma once

#include <optional>
#include <string>

namespace driftmark {

// A line typed on the controlling terminal (/dev/tty) after a prompt, without echo, the echo
// put back however the read ends; none where the process has no terminal, or a stop signal
// came while it waited.
std::optional<std::string> AskOnTerminal(const std::string& prompt);

}  // namespace driftmark
