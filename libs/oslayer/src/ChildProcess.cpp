/*
 * Starts host programs with posix_spawn and follows them to their end. A setup object gathers the
 * child's signal state, folder, pipe and environment, and the pid or error it yields goes into a
 * handle that reads output by line, waits, signals or lets go. The child is reaped either by a
 * wait on the handle or, once let go, by a background thread. A caller that captures output should
 * read it to the end before waiting, because a child that fills the pipe blocks until someone
 * reads.
 */
#include "oslayer/ChildProcess.h"

#include "oslayer/HostPath.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zel::os {

namespace {

// Our environment with the entries replaced or added by name.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& entries)
{
    // An entry without '=' counts as all name: find gives npos and substr then takes the whole
    // text.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> merged;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string current = *entry;
        bool replaced = false;
        for (const std::string& wanted : entries)
            replaced = replaced || nameOf(wanted) == nameOf(current);
        if (!replaced)
            merged.push_back(current);
    }
    // The wanted entries go in as given, behind the inherited ones that none of them replaces.
    merged.insert(merged.end(), entries.begin(), entries.end());
    return merged;
}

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
        // Ignored signals stay ignored across exec, so the standard ones are reset by name.
        // SIGKILL and SIGSTOP are left out because their action cannot be changed.
        for (int signal = 1; signal < 32; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP)
                sigaddset(&defaults, signal);
        }
        ::posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        // A session of its own cuts the child off from our terminal and its signals, and /dev/null
        // as input keeps it from waiting for ours.
        if (detached) {
            flags |= POSIX_SPAWN_SETSID;
            ::posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        ::posix_spawnattr_setflags(&m_attributes, flags);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&m_actions);
        ::posix_spawnattr_destroy(&m_attributes);
    }
    // A copy would destroy the same attributes and actions a second time.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child's pid, or -errno. With captureOutput, `outputPipe` gets the read end.
    int spawn(const ChildStart& what, int* outputPipe = nullptr)
    {
        // Checked before the pipe is made, so there is nothing to close on this way out. The steps
        // below add to the setup's own action list, which the child carries out in the order of
        // adding; a setup is therefore good for one spawn.
        if (what.program.empty())
            return -ENOENT;
        if (!what.workingFolder.empty())
            ::posix_spawn_file_actions_addchdir_np(&m_actions, what.workingFolder.c_str());
        int pipeEnds[2] = {-1, -1};
        // O_CLOEXEC keeps both pipe ends out of other children started meanwhile. The copies that
        // dup2 makes do not carry the flag, so this child keeps its output and error streams.
        if (what.captureOutput && outputPipe) {
            if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
                return -errno;
            ::posix_spawn_file_actions_adddup2(&m_actions, pipeEnds[1], STDOUT_FILENO);
            ::posix_spawn_file_actions_adddup2(&m_actions, pipeEnds[1], STDERR_FILENO);
        }
        // Sockets, lock files and listening ports of ours stay ours, even those opened without
        // O_CLOEXEC by a library. After the dup2s, which need the pipe still open.
        ::posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
        std::vector<char*> argv;
        // Two more than the arguments: the program's name in front and the closing null, so three
        // arguments make five entries.
        argv.reserve(what.arguments.size() + 2);
        argv.push_back(const_cast<char*>(what.program.c_str()));
        for (const std::string& argument : what.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);

        // Declared out here because envp points into these strings, which must live until the
        // spawn has returned.
        std::vector<std::string> merged;
        std::vector<char*> envp;
        char** environment = environ;
        if (!what.environment.empty()) {
            merged = mergedEnvironment(what.environment);
            for (std::string& entry : merged)
                envp.push_back(entry.data());
            envp.push_back(nullptr);
            environment = envp.data();
        }

        pid_t pid = -1;
        // A bare name such as "xdg-open" is looked up in PATH; a text with a slash is taken as a
        // path.
        const bool search = what.program.find('/') == std::string::npos;
        const int error = search
            ? ::posix_spawnp(&pid, what.program.c_str(), &m_actions, &m_attributes, argv.data(), environment)
            : ::posix_spawn(&pid, what.program.c_str(), &m_actions, &m_attributes, argv.data(), environment);
        // Our copy of the write end has to go, or the reader would never see the end of the stream
        // after the child has ended.
        if (pipeEnds[1] >= 0) {
            ::close(pipeEnds[1]);
            if (error == 0)
                *outputPipe = pipeEnds[0];
            else
                ::close(pipeEnds[0]);
        }
        // posix_spawn returns its error number instead of setting errno. Negated, it shares the
        // int with the pid, which is positive.
        return error == 0 ? static_cast<int>(pid) : -error;
    }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
};

// Gives the pid once the child has ended, 0 with WNOHANG while it still runs, and -1 on failure. A
// signal that interrupts the wait does not count as failure.
int waitFor(pid_t pid, int options, int& status)
{
    pid_t got;
    do {
        got = ::waitpid(pid, &status, options);
    } while (got < 0 && errno == EINTR);
    return static_cast<int>(got);
}

// A thread blocks in waitpid so that the ended child does not stay a zombie. It holds the pid
// alone, so the handle may be gone long before.
void reapInBackground(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        waitFor(pid, 0, status);
    }).detach();
}

} // namespace

// Letting go does not stop the child; it runs on and is reaped in the background.
ChildProcess::~ChildProcess()
{
    detach();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(other.m_pid)
    , m_startError(other.m_startError)
    , m_output(other.m_output)
    , m_pending(std::move(other.m_pending))
    , m_ended(other.m_ended)
    , m_outcome(other.m_outcome)
{
    // The source gives up pid and pipe, or its destructor would reap the child and close the
    // descriptor under the new owner.
    other.m_pid = -1;
    other.m_output = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The child held so far is let go first; otherwise its pipe would leak and nobody would
        // reap it.
        detach();
        m_pid = other.m_pid;
        m_startError = other.m_startError;
        m_output = other.m_output;
        m_pending = std::move(other.m_pending);
        m_ended = other.m_ended;
        m_outcome = other.m_outcome;
        other.m_pid = -1;
        other.m_output = -1;
    }
    return *this;
}

ChildProcess ChildProcess::start(const ChildStart& what) { return launch(what, false); }

ChildProcess ChildProcess::startOnItsOwn(const ChildStart& what) { return launch(what, true); }

// A failed start still gives a handle: its pid stays unset, and wait returns at once with the
// start error.
ChildProcess ChildProcess::launch(const ChildStart& what, bool detached)
{
    ChildProcess child;
    SpawnSetup setup(detached);
    const int pid = setup.spawn(what, &child.m_output);
    if (pid < 0) {
        child.m_startError = -pid;
        child.m_outcome.startError = -pid;
    } else {
        child.m_pid = pid;
    }
    return child;
}

// Turns waitpid's status into the outcome: a child that returned 3 gets exitCode 3 with `exited`
// set, one ended by SIGKILL gets signal 9 instead.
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

// The outcome is kept, so a second call returns it again without waiting on a pid that is already
// reaped.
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

// False means the child still runs and `outcome` is untouched. A child that never started gives
// true at once, with its start error.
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

// Returns the handle to an empty state in which only the start error survives. An exit code not
// fetched before is lost, as is unread output.
void ChildProcess::detach()
{
    if (m_output >= 0) {
        ::close(m_output);
        m_output = -1;
    }
    m_pending.clear();
    if (m_pid > 0 && !m_ended)
        reapInBackground(m_pid);
    m_pid = -1;
    m_ended = false;
    m_outcome = ChildOutcome{};
    m_outcome.startError = m_startError;
}

bool ChildProcess::readLine(std::string& line)
{
    for (;;) {
        const std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            // Takes a line without its "\n" or "\r\n": with "ab\r\ncd" pending, end is 3, the line
            // becomes "ab", and erasing four characters leaves "cd".
            line.assign(m_pending, 0, end > 0 && m_pending[end - 1] == '\r' ? end - 1 : end);
            m_pending.erase(0, end + 1);
            return true;
        }
        if (m_output < 0)
            break;
        char buffer[4096];
        const ssize_t got = ::read(m_output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // A read error ends the stream just as its regular end does; what is pending is still
        // delivered.
        if (got <= 0) {
            ::close(m_output);
            m_output = -1;
            break;
        }
        m_pending.append(buffer, static_cast<std::size_t>(got));
    }
    // A last line without a newline is handed out once; the next call finds nothing pending and
    // returns false.
    if (m_pending.empty())
        return false;
    line = std::move(m_pending);
    m_pending.clear();
    return true;
}

bool ChildProcess::requestStop()
{
    // Once the child is reaped the system may give its pid to another process, so no signal is
    // sent after m_ended is set.
    return m_pid > 0 && !m_ended && ::kill(m_pid, SIGTERM) == 0;
}

bool ChildProcess::kill()
{
    return m_pid > 0 && !m_ended && ::kill(m_pid, SIGKILL) == 0;
}

// Quotes group and are dropped, and a backslash is an ordinary character. `"C:\My Dir\a.exe" /x
// ""` gives three arguments: C:\My Dir\a.exe, /x and an empty one, which exists only because a
// quote sets inArgument. An unclosed quote takes in the rest of the line.
std::vector<std::string> splitWindowsCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument)
                arguments.push_back(std::move(current));
            // The moved-from string has no defined content, so it is cleared before the next
            // argument.
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

// A path without a host mapping gives an empty text, which a spawn answers with ENOENT.
std::string resolveProgram(const std::string& windowsPath)
{
    return toHostPath(windowsPath).value_or(std::string());
}

int grantOwnerExecute(const std::string& hostPath)
{
    // The checks and the change go through one descriptor, so they concern the same file even when
    // the path is replaced meanwhile. O_NONBLOCK keeps the open from hanging on a FIFO, and
    // O_NOFOLLOW refuses a link with ELOOP, reported as EINVAL like any other non-regular file.
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ELOOP ? EINVAL : errno;
    // Only the owner's bit is added: mode 0644 becomes 0744, and a file that has the bit is left
    // as it is. The mask 07777 strips the file-type bits from st_mode.
    struct stat info {};
    int result = 0;
    if (::fstat(fd, &info) != 0)
        result = errno;
    else if (!S_ISREG(info.st_mode))
        result = EINVAL;
    else if (info.st_uid != ::geteuid())
        result = EPERM;
    else if (!(info.st_mode & S_IXUSR) && ::fchmod(fd, (info.st_mode & 07777) | S_IXUSR) != 0)
        result = errno;
    ::close(fd);
    return result;
}

ChildOutcome runChild(const ChildStart& what)
{
    return ChildProcess::start(what).wait();
}

// Returns 0 or a positive errno. No pipe is passed to spawn, so captureOutput has no effect here.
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
    // The URL travels as one argument with no shell between, so '&' or spaces in it need no
    // quoting. Success means that xdg-open started, not that a page opened.
    return startDetached(ChildStart{"xdg-open", {url}});
}

} // namespace zel::os
