#pragma once

#include <cstdint>

namespace zel::os {

// SetThreadExecutionState flags.
constexpr std::uint32_t ES_SYSTEM_REQUIRED = 0x00000001;
constexpr std::uint32_t ES_DISPLAY_REQUIRED = 0x00000002;
constexpr std::uint32_t ES_AWAYMODE_REQUIRED = 0x00000040;
constexpr std::uint32_t ES_CONTINUOUS = 0x80000000;

// SetThreadExecutionState: with ES_CONTINUOUS the flags become the calling thread's lasting state;
// without it they only count as one moment of activity and the lasting state stays. The layer keeps
// no power manager to tell: it records the state, and answers the previous lasting state.
std::uint32_t setThreadExecutionState(std::uint32_t flags);

// The calling thread's lasting execution state as recorded (ES_CONTINUOUS alone when never set).
std::uint32_t threadExecutionState();

} // namespace zel::os
