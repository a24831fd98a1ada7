#pragma once

#include <cstddef>

namespace zel::os {

// Fills the buffer with cryptographic random bytes (BCryptGenRandom) through getrandom(2).
// Returns 0 on success, else the errno of the failure.
int randomBytes(void* buffer, std::size_t size);

} // namespace zel::os
