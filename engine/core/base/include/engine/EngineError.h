#pragma once

#include <cstdint>

namespace ZEL::PA {

// The answer of every engine API operation. The numbers are part of the API: reserved numbers keep
// their places, so the names never shift.
enum eError : std::int32_t {
    ERROR_NO_ERROR = 0,
    ERROR_UNKNOWN = 1,
    ERROR_NOT_IMPLEMENTED = 2,
    ERROR_NOT_INITIALIZED = 3,
    ERROR_NOT_CONNECTED = 4,
    ERROR_NOT_LOGGED_IN = 5,
    ERROR_INFO_SCAN_NOT_DONE = 6,
    ERROR_PRODUCT_SCAN_NOT_DONE = 7,
    ERROR_RESOURCE_SCAN_NOT_DONE = 8,
    ERROR_ENGINE_VERSION = 9,
    ERROR_ENGINE_OFFLINE = 10,
    ERROR_ENGINE_BUSY = 11,
    ERROR_INVALID_ARGUMENT = 12,
    ERROR_INVALID_REQUEST = 13,
    ERROR_INVALID_HNDL = 14,
    // 15, 16, 17 reserved
    ERROR_DOES_NOT_EXIST = 18,
    ERROR_FILE_ACCESS = 19,
    ERROR_PRODUCT_NOT_FOUND = 20,
    ERROR_OPERATION_RUNNING = 21,
    ERROR_OPERATION_FAILED = 22,
    ERROR_OPERATION_ABORT = 23,
    ERROR_OPERATION_TIMEOUT = 24,
    ERROR_DATABASE_QUERY = 25,
    ERROR_INSTALL_GENERAL = 26,
    // 27 reserved
};

} // namespace ZEL::PA
