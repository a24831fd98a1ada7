#pragma once

#include <string>

namespace zel::os {

// GetCurrentThreadId: the system's number of the calling thread (the kernel's thread id here), the
// same number Qt's "%{threadid}" prints.
long currentThreadId();

// SetThreadDescription (the name a debugger shows) for the calling thread. The kernel keeps at most
// 15 bytes of it, so a longer name is cut there.
void setCurrentThreadName(const std::string& name);
// The calling thread's name as the system keeps it (empty when it cannot be read).
std::string currentThreadName();

} // namespace zel::os
