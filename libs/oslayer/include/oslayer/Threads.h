#pragma once

namespace zel::os {

// GetCurrentThreadId: the system's number of the calling thread (the kernel's thread id here), the
// same number Qt's "%{threadid}" prints.
long currentThreadId();

} // namespace zel::os
