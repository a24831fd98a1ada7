/*
 * Answers environment lookups from an installed hook or, without one, from the process environment
 * and then a small built-in default.
 */
#include "oslayer/Environment.h"

#include <cstdlib>
#include <mutex>

namespace zel::os {

namespace {

std::mutex hookMutex;
EnvironmentHook environmentHook;

// Variables every 64-bit Windows defines, with the values of a standard installation.
std::optional<std::string> windowsDefault(const std::string& name)
{
    if (name == "CommonProgramFiles(x86)")
        return std::string("C:\\Program Files (x86)\\Common Files");
    return std::nullopt;
}

} // namespace

std::optional<std::string> environmentVariable(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        // With a hook set its answer is final, even when it has no value. It runs while the lock
        // is held, so it must not call back into this function or setEnvironmentHook.
        if (environmentHook)
            return environmentHook(name);
    }
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return windowsDefault(name);
}

void setEnvironmentHook(EnvironmentHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    environmentHook = std::move(hook);
}

} // namespace zel::os
