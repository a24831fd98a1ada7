#pragma once

namespace zel::os {

// The system asking the process to end, as Windows does at log-off or shutdown (WM_QUERYENDSESSION,
// WM_CLOSE from the task manager). Here that request is SIGTERM, SIGINT or SIGHUP.
//
// The first call installs the handlers and answers a descriptor that becomes readable when a request
// arrives; an event loop watches it and then calls takeSessionEndRequests(). -1 when it cannot be set up.
int sessionEndWaitHandle();

// The number of requests since the last call (0 when none); makes the descriptor quiet again.
int takeSessionEndRequests();

} // namespace zel::os
