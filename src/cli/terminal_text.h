#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace driftmark {

// Text from outside (a file name) made safe to show on a terminal: every byte that is not part
// of a printable UTF-8 character (control characters, C1 controls, broken sequences) becomes
// "?", so that no name can move the cursor or send the terminal a command.
std::string TerminalSafe(std::string_view text);

// The end of a terminal-safe text in at most columns characters, "..." standing for what is
// cut at its start: the end of a path says most.
std::string FittedFromEnd(std::string_view text, std::size_t columns);

}  // namespace driftmark
