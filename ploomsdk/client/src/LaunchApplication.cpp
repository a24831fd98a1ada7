#include "ploom/LaunchApplication.h"

#include "ploom/Exception.h"

#include "oslayer/ChildProcess.h"
#include "oslayer/HostPath.h"

#include <cerrno>
#include <cctype>

namespace ploom::utils {

namespace {

[[noreturn]] void fail(int error)
{
    throw Exception("Failed to launch application: " + std::to_string(static_cast<unsigned>(error)));
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()
            || std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

bool LaunchApplication::isWebAddress(const std::string& text)
{
    return startsWithNoCase(text, "http://") || startsWithNoCase(text, "https://");
}

void LaunchApplication::launch(const std::string& path)
{
    if (path.empty())
        throw Exception("Failed to launch application: no binary");
    if (isWebAddress(path)) {
        if (const int error = zel::os::openUrlInDefaultHandler(path))
            fail(error);
        return;
    }
    // Only a program is started, directly: a document, a folder or a relative name is refused by
    // the start itself, and no shell ever reads the text.
    const auto host = zel::os::toHostPath(path);
    if (!host)
        fail(ENOENT);
    if (const int error = zel::os::startDetached(zel::os::ChildStart{*host, {}}))
        fail(error);
}

} // namespace ploom::utils
