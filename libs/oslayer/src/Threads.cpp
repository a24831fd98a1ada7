#include "oslayer/Threads.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace zel::os {

long currentThreadId()
{
    thread_local const long id = static_cast<long>(::syscall(SYS_gettid));
    return id;
}

} // namespace zel::os
