#include "ploom/PloomMessage.h"

#include <atomic>
#include <cstdint>

namespace ploom {

namespace {
// Shared by every client instance of the process; 16 bits, so ids wrap to 0 after 65,535.
std::atomic<std::uint16_t> g_taskCounter{0};
} // namespace

PloomMessage createPloomMessage()
{
    PloomMessage message;
    auto* version = message.mutable_header()->mutable_version();
    version->set_major(0);
    version->set_minor(0);
    version->set_micro(17);
    const std::uint16_t taskId = static_cast<std::uint16_t>(g_taskCounter.fetch_add(1) + 1);
    message.mutable_header()->set_task_id(taskId);
    return message;
}

} // namespace ploom
