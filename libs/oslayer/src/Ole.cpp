/*
 * Counts the oleInitialize() calls of the process in an atomic counter, which oleUninitialize()
 * does not lower.
 */
#include "oslayer/Ole.h"

#include <atomic>

namespace zel::os {

namespace {
std::atomic<int> g_initializeCalls{0};
}

void oleInitialize() { ++g_initializeCalls; }
void oleUninitialize() {}
int oleInitializeCount() { return g_initializeCalls.load(); }

} // namespace zel::os
