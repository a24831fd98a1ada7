/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes in a pipe, so that ordinary code can poll for them.
 * The first request for the wait handle creates the pipe and installs the handlers; before that,
 * taking requests gives 0.
 */
#include "oslayer/SessionEnd.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace zel::os {

namespace {

int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe.
void onSignal(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

bool install()
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return true;
}

} // namespace

int sessionEndWaitHandle()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] { installed = install(); });
    return installed ? g_pipe[0] : -1;
}

int takeSessionEndRequests()
{
    if (g_pipe[0] < 0)
        return 0;
    int count = 0;
    char buffer[64];
    ssize_t got;
    // The non-blocking read fails once the pipe is empty, which ends the loop.
    while ((got = ::read(g_pipe[0], buffer, sizeof buffer)) > 0)
        count += static_cast<int>(got);
    return count;
}

} // namespace zel::os
