/*
 * Tells about processes: path, id, directory and command line of the current one, and whether
 * another one still runs. Most answers come from /proc, and host paths go through fromHostPath()
 * before they are returned as Windows text. Failures to read a path or directory give empty text.
 */
#include "oslayer/Process.h"

#include "oslayer/HostPath.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace zel::os {

std::string executableHostPath()
{
    // readlink does not say when it truncated: grow the buffer until the answer fits with room to spare.
    for (std::size_t size = 256; size <= (1u << 20); size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // An answer that fills the buffer exactly may have been cut, so it is read again at twice
        // the size. readlink adds no terminating zero, hence the explicit length.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    return {};
}

namespace {

std::uint64_t largestProcessId()
{
    std::ifstream in("/proc/sys/kernel/pid_max");
    std::uint64_t value = 0;
    return (in >> value) && value > 0 ? value : 4194304; // the kernel's own ceiling
}

bool isZombie(std::uint32_t processId)
{
    std::ifstream in("/proc/" + std::to_string(processId) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The state follows the command in parentheses, which may itself hold ") ".
    const std::size_t close = stat.rfind(')');
    // In "42 (a) b) Z 1" the last ")" ends the command, and the state is two characters further
    // on. A file that cannot be read counts as no zombie.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

} // namespace

bool processStillRunning(std::uint32_t processId)
{
    // This has to come before kill(): process id 0 would address the caller's own group, and a
    // number too large for pid_t could turn negative and address a group as well.
    if (processId == 0 || processId > largestProcessId())
        return false;
    // Signal 0 only asks whether the process exists. EPERM means it does, but belongs to someone
    // else.
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno != EPERM)
        return false;
    // A process that has ended but was not yet waited for still answers kill(), so its state
    // decides.
    return !isZombie(processId);
}

std::string executablePath()
{
    const std::string host = executableHostPath();
    return host.empty() ? std::string() : fromHostPath(host);
}

std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::string currentDirectory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // Only a buffer that is too small is worth another try; the doubling ends once it is past
        // 1 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return fromHostPath(buffer.data());
}

std::string processCommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    // Each argument ends with a zero byte, so an empty one shows as two in a row: "a", 0, 0, "b",
    // 0 gives "a", "" and "b". Text after the last zero is taken as a final argument.
    while (start < all.size()) {
        const std::size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return joinCommandLine(arguments);
}

std::string joinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        // An empty argument is quoted so that it does not vanish between the spaces: {"a b", "",
        // "c"} becomes `"a b" "" c`.
        const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        line += quote ? "\"" + argument + "\"" : argument;
    }
    return line;
}

} // namespace zel::os
