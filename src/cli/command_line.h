#pragma once

#include <atomic>

#include "cli/console.h"
#include "platform/platform.h"

namespace driftmark {

// The whole of a driftmark-cli run over its arguments (argv[0] first): --help and --version
// answered on standard output with exit status 0; a wrong argument told on standard error
// with the usage and exit status 2; else the command carried out (RunRequest). Returns the
// exit status.
int RunCommandLine(int argc, const char* const* argv, Platform& platform, Console& console,
                   const std::atomic<bool>& cancelRequested);

}  // namespace driftmark
