#pragma once

#include <string>
#include <vector>

namespace zel::os {

// Starting programs, where Windows would call CreateProcess or ShellExecute. A program is always
// started from an argument vector with posix_spawn, never through a shell, so no text in an argument
// can change what runs. The child gets no descriptor of ours beyond stdin, stdout and stderr, default
// signal dispositions and an empty signal mask, whatever the starting thread had blocked or ignored.

// What to start.
struct ChildStart {
    ChildStart() = default;
    ChildStart(std::string program, std::vector<std::string> arguments = {})
        : program(std::move(program))
        , arguments(std::move(arguments))
    {
    }

    // Host path of the program; a name without "/" is looked up on PATH.
    std::string program;
    // The arguments after the program's own name (argv[0] is the program as given).
    std::vector<std::string> arguments;
    // "NAME=value" entries for the child only, over a copy of our environment (a NAME we have is
    // replaced). Our own environment never changes, so other threads never see them.
    std::vector<std::string> environment;
    // Host folder the child starts in; empty: ours.
    std::string workingFolder;
    // The child's stdout and stderr go to one pipe that readLine() reads; otherwise they are ours.
    bool captureOutput = false;
};

// How a started program ended. Windows exit codes are 32-bit, ours 8-bit; a child ended by a
// signal has no exit code and never counts as success.
struct ChildOutcome {
    int startError = 0; // errno when the program could not be started (nothing ran); 0 otherwise
    bool exited = false; // ended by exit(): exitCode holds its status
    int exitCode = 0;
    int signal = 0; // the signal that ended it, when it did not exit
    bool succeeded() const { return startError == 0 && exited && exitCode == 0; }
};

// One started child. Move-only. A child neither waited for nor detached is detached when its
// handle goes: it is never left behind as a zombie and the destructor never blocks.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program. On failure the handle is empty and startError() says why (errno).
    static ChildProcess start(const ChildStart& what);
    // Starts the program on its own, as startDetached does, but keeps the handle, so that the starter
    // can see whether it ends early before it lets it go with detach().
    static ChildProcess startOnItsOwn(const ChildStart& what);

    bool started() const { return m_pid > 0; }
    int startError() const { return m_startError; }
    int pid() const { return m_pid; } // the process id; -1 when empty

    // Blocks until the child ends (WaitForSingleObject + GetExitCodeProcess). Once it has ended,
    // later calls answer the same outcome. An empty handle answers its start error.
    ChildOutcome wait();
    // The outcome if the child has ended, without blocking; false while it runs.
    bool tryWait(ChildOutcome& outcome);
    // Lets the child run on by itself (CloseHandle without waiting): it is reaped in the background
    // when it ends. The handle becomes empty.
    void detach();

    // With captureOutput: the next line the child wrote, without its line end ("\r\n" or "\n");
    // blocks until one is complete. False once the output has ended (a last line without a line end
    // is still answered first).
    bool readLine(std::string& line);
    // Asks the child to end (SIGTERM, what a log-off's WM_CLOSE stands for). False when it has
    // already ended or the handle is empty.
    bool requestStop();
    // TerminateProcess: SIGKILL. False when it has already ended or the handle is empty.
    bool kill();

private:
    static ChildProcess launch(const ChildStart& what, bool detached);
    void collect(int status);

    int m_pid = -1;
    int m_startError = 0;
    int m_output = -1; // read end of the captured output
    std::string m_pending; // read but not yet answered
    bool m_ended = false;
    ChildOutcome m_outcome;
};

// Starts the program and waits for it to end.
ChildOutcome runChild(const ChildStart& what);

// Starts the program on its own, as ShellExecute does for an executable: it gets a session of its
// own (a terminal's hang-up or Ctrl+C for us does not reach it), stdin from /dev/null, and it
// outlives us. Returns 0, or errno when it could not be started.
int startDetached(const ChildStart& what);

// How a setup program reads its own command line: blanks and tabs separate arguments, a double
// quote starts or ends a quoted stretch and is removed, and backslashes are always literal, also
// before a quote (` TARGETDIR="C:\Apps\Foo\"` is one argument ending in a backslash).
std::vector<std::string> splitWindowsCommandLine(const std::string& commandLine);

// The host program that a Windows program path stands for (through toHostPath); empty when the
// path has no host mapping.
std::string resolveProgram(const std::string& windowsPath);

// Windows has no execute bit, so a downloaded or extracted setup program arrives without one. Gives
// the owner the execute bit of a regular file (never through a symbolic link) that the calling user
// owns and whose caller has verified it. 0 on success (also when it had the bit), else errno:
// EPERM for a file of another owner, EINVAL for something that is not a regular file.
int grantOwnerExecute(const std::string& hostPath);

// ShellExecute's "open" of a URL: hands it to the desktop's default handler (xdg-open), started
// detached. Returns 0, or errno when the handler could not be started.
int openUrlInDefaultHandler(const std::string& url);

} // namespace zel::os
