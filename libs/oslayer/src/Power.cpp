#include "oslayer/Power.h"

namespace zel::os {

namespace {

// Windows keeps the execution state per thread.
thread_local std::uint32_t t_executionState = ES_CONTINUOUS;

} // namespace

std::uint32_t setThreadExecutionState(std::uint32_t flags)
{
    const std::uint32_t previous = t_executionState;
    if (flags & ES_CONTINUOUS)
        t_executionState = flags;
    return previous;
}

std::uint32_t threadExecutionState() { return t_executionState; }

} // namespace zel::os
