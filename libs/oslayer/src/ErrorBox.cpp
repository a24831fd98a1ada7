/*
 * Writes error and debug texts to stderr and then passes them to a hook if one is set; one mutex
 * guards both hooks.
 */
#include "oslayer/ErrorBox.h"

#include <cstdio>
#include <mutex>

namespace zel::os {

namespace {

std::mutex& hookMutex()
{
    // A local static is built on first use, so this works even when called during another file's
    // static initialisation.
    static std::mutex mutex;
    return mutex;
}
ErrorBoxHook& errorBoxHook()
{
    static ErrorBoxHook hook;
    return hook;
}
DebugOutputHook& debugOutputHook()
{
    static DebugOutputHook hook;
    return hook;
}

} // namespace

void showErrorBox(const std::string& captionUtf8, const std::string& textUtf8)
{
    std::fprintf(stderr, "[%s] %s\n", captionUtf8.c_str(), textUtf8.c_str());
    std::fflush(stderr);
    ErrorBoxHook hook;
    {
        // The hook is copied under the lock but called after its release, so it may itself set
        // hooks or report an error without a deadlock.
        std::lock_guard<std::mutex> lock(hookMutex());
        hook = errorBoxHook();
    }
    if (hook)
        hook(captionUtf8, textUtf8);
}

void debuggerOutput(const std::string& lineUtf8)
{
    std::fputs(lineUtf8.c_str(), stderr);
    DebugOutputHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        hook = debugOutputHook();
    }
    if (hook)
        hook(lineUtf8);
}

void setErrorBoxHook(ErrorBoxHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    errorBoxHook() = std::move(hook);
}

void setDebugOutputHook(DebugOutputHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    debugOutputHook() = std::move(hook);
}

} // namespace zel::os
