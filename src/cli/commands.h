#pragma once

#include <atomic>

#include "cli/console.h"
#include "cli/request.h"
#include "platform/platform.h"

namespace driftmark {

// Carries out a parsed request: results on standard output, the progress line and every
// message on standard error. A scan is cancelled, leaving no file of its own, by a stop
// signal (once CatchStopSignals has run) or once cancelRequested is set. Returns the exit status: for changes and diff, kChangesFound when a
// wanted section lists an entry; kTrouble, with one line naming the file or drive and the
// reason, when the command cannot be done or is cancelled.
int RunRequest(const Request& request, Platform& platform, Console& console, const std::atomic<bool>& cancelRequested);

}  // namespace driftmark
