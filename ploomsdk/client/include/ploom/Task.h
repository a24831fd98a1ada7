#pragma once

#include <cstdint>
#include <future>

namespace ploom {

// The handle of one daemon request. The future behaves like that of std::async: reading it blocks
// until the request has finished and then gives the result or throws what the request raised;
// dropping the last handle of an unfinished request waits for it. Moved, never copied.
template <typename T>
struct Task {
    std::uint64_t taskId = 0; // the task id of the request's header
    std::future<T> future;
};

} // namespace ploom
