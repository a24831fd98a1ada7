#include "oslayer/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zel::os {

namespace {

// posix_spawn's attributes and file actions, released on every path out.
class SpawnSetup {
public:
    explicit SpawnSetup(bool detached)
    {
        ::posix_spawnattr_init(&m_attributes);
        ::posix_spawn_file_actions_init(&m_actions);

        // A thread that blocks SIGTERM, or a process that ignores SIGPIPE, must not hand that on:
        // the child would be unstoppable or misbehave on a closed pipe.
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal = 1; signal < 32; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP)
                sigaddset(&defaults, signal);
        }
        ::posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (detached) {
            flags |= POSIX_SPAWN_SETSID;
            ::posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        ::posix_spawnattr_setflags(&m_attributes, flags);
        // Sockets, lock files and listening ports of ours stay ours, even those opened without
        // O_CLOEXEC by a library.
        ::posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&m_actions);
        ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child's pid, or -errno.
    int spawn(const ChildStart& what)
    {
        if (what.program.empty())
            return -ENOENT;
        std::vector<char*> argv;
        argv.reserve(what.arguments.size() + 2);
        argv.push_back(const_cast<char*>(what.program.c_str()));
        for (const std::string& argument : what.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);

        pid_t pid = -1;
        const bool search = what.program.find('/') == std::string::npos;
        const int error = search
            ? ::posix_spawnp(&pid, what.program.c_str(), &m_actions, &m_attributes, argv.data(), environ)
            : ::posix_spawn(&pid, what.program.c_str(), &m_actions, &m_attributes, argv.data(), environ);
        return error == 0 ? static_cast<int>(pid) : -error;
    }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
};

int waitFor(pid_t pid, int options, int& status)
{
    pid_t got;
    do {
        got = ::waitpid(pid, &status, options);
    } while (got < 0 && errno == EINTR);
    return static_cast<int>(got);
}

void reapInBackground(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        waitFor(pid, 0, status);
    }).detach();
}

} // namespace

ChildProcess::~ChildProcess()
{
    detach();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(other.m_pid), m_startError(other.m_startError), m_ended(other.m_ended), m_outcome(other.m_outcome)
{
    other.m_pid = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        detach();
        m_pid = other.m_pid;
        m_startError = other.m_startError;
        m_ended = other.m_ended;
        m_outcome = other.m_outcome;
        other.m_pid = -1;
    }
    return *this;
}

ChildProcess ChildProcess::start(const ChildStart& what) { return launch(what, false); }

ChildProcess ChildProcess::startOnItsOwn(const ChildStart& what) { return launch(what, true); }

ChildProcess ChildProcess::launch(const ChildStart& what, bool detached)
{
    ChildProcess child;
    SpawnSetup setup(detached);
    const int pid = setup.spawn(what);
    if (pid < 0) {
        child.m_startError = -pid;
        child.m_outcome.startError = -pid;
    } else {
        child.m_pid = pid;
    }
    return child;
}

void ChildProcess::collect(int status)
{
    m_ended = true;
    if (WIFEXITED(status)) {
        m_outcome.exited = true;
        m_outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_outcome.signal = WTERMSIG(status);
    }
}

ChildOutcome ChildProcess::wait()
{
    if (m_pid > 0 && !m_ended) {
        int status = 0;
        if (waitFor(m_pid, 0, status) == m_pid)
            collect(status);
        else
            m_outcome.startError = ECHILD; // reaped elsewhere: the outcome is lost, never a success
        m_ended = true;
    }
    return m_outcome;
}

bool ChildProcess::tryWait(ChildOutcome& outcome)
{
    if (m_pid > 0 && !m_ended) {
        int status = 0;
        const int got = waitFor(m_pid, WNOHANG, status);
        if (got == 0)
            return false;
        if (got == m_pid)
            collect(status);
        else
            m_outcome.startError = ECHILD;
        m_ended = true;
    }
    outcome = m_outcome;
    return true;
}

void ChildProcess::detach()
{
    if (m_pid > 0 && !m_ended)
        reapInBackground(m_pid);
    m_pid = -1;
    m_ended = false;
    m_outcome = ChildOutcome{};
    m_outcome.startError = m_startError;
}

ChildOutcome runChild(const ChildStart& what)
{
    return ChildProcess::start(what).wait();
}

int startDetached(const ChildStart& what)
{
    SpawnSetup setup(true);
    const int pid = setup.spawn(what);
    if (pid < 0)
        return -pid;
    reapInBackground(pid);
    return 0;
}

int openUrlInDefaultHandler(const std::string& url)
{
    return startDetached(ChildStart{"xdg-open", {url}});
}

} // namespace zel::os
