#include "installer/util/CommandExecutorDefault.h"

#include "WideText.h"
#include "installer/Exception.h"

#include <oslayer/ChildProcess.h>

#include <cerrno>

namespace zel::installer::util {

namespace {

constexpr std::uint32_t kAccessViolation = 0xC0000005;

[[noreturn]] void startFailed(int error)
{
#ifdef ORVANE_INSTALLER_UPSHIFT
    (void)error;
    throw Exception(ErrorCode::InstallerExecutable);
#else
    throw Exception(ErrorCode::InstallerExecutable, std::to_string(error));
#endif
}

} // namespace

std::uint32_t CommandExecutorDefault::execute(const std::wstring& commandLine)
{
    std::vector<std::string> arguments = zel::os::splitWindowsCommandLine(detail::narrow(commandLine));
    if (arguments.empty())
        startFailed(ENOENT);
    zel::os::ChildStart what;
    what.program = zel::os::resolveProgram(arguments.front());
    if (what.program.empty())
        startFailed(ENOENT);
    what.arguments.assign(arguments.begin() + 1, arguments.end());
    // Set for the child only: the process environment stays as it is for every other thread.
    if (!tempPath.empty())
        what.environment.push_back("TMP=" + detail::narrow(tempPath));
    // A downloaded or extracted setup program has no execute bit (Windows has none); its caller
    // has verified it. A file of another owner is refused, and the start then fails.
    zel::os::grantOwnerExecute(what.program);

    const zel::os::ChildOutcome outcome = zel::os::runChild(what);
    if (outcome.startError != 0)
        startFailed(outcome.startError);
    if (!outcome.exited)
        return kAccessViolation;
    return static_cast<std::uint32_t>(outcome.exitCode);
}

} // namespace zel::installer::util
