#include "oslayer/Threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zel::os {

long currentThreadId()
{
    thread_local const long id = static_cast<long>(::syscall(SYS_gettid));
    return id;
}

void setCurrentThreadName(const std::string& name)
{
    // The kernel refuses names of 16 bytes and more instead of cutting them.
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

std::string currentThreadName()
{
    char name[32] = {};
    if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0)
        return std::string();
    return name;
}

} // namespace zel::os
