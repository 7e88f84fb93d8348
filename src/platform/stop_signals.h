#pragma once

#include "platform/result.h"

// SIGTERM, SIGINT and SIGHUP as a request to stop, for any front end of the program: the
// window and a command line alike. Nothing here knows Qt.
//
// Once CatchStopSignals() has run, these signals no longer end the process at once: a handler
// notes the first one that arrives and writes a byte to a pipe. Then:
// - a scan running at that moment notices it at its next cancel poll (scan/cancel_poll.h,
//   after every entry) and ends as Stop ends it, leaving no half-written file;
// - a front end waiting for events watches StopSignalDescriptor() (the window with a
//   QSocketNotifier, a command line with poll()) and closes as on a close request, also
//   when no scan runs.
// A signal that the process was started with ignored (SIGHUP under nohup) stays ignored.

namespace driftmark {

// Installs the handlers; later calls do nothing and give the first call's result. The error
// of a pipe or a handler that could not be set up.
Result<void> CatchStopSignals();

// The number of the first stop signal that arrived since CatchStopSignals(), 0 while none
// has. Safe from any thread.
int ReceivedStopSignal();

// The read end of the pipe: readable from the first stop signal on (a watcher may read what
// is there; the signal stays noted). -1 before CatchStopSignals().
int StopSignalDescriptor();

// Where a stop signal arrived, ends the process by that signal with its default action, so
// that whoever started it (a shell: status 128 + the number) learns why it ended; returns
// where none did. For a front end, once it has cleaned up.
void EndByReceivedStopSignal();

}  // namespace driftmark
