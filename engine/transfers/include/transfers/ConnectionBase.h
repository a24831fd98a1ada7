#pragma once

#include <cstdint>
#include <string>

namespace ZEL::PX3 {

// The messages and states of a download job and the texts of its error codes.
class ConnectionBase {
public:
    // 0 state changed (value: the state), 2 received (data: MsgDownloadCompletedData), 4 progress
    // (value: the state; data: MsgProgressData), 5 paused, 6 aborted, 7 error (value: the code).
    enum eMessage : std::int32_t {
        StateChanged = 0,
        Sent = 1,
        Received = 2,
        Finished = 3,
        Progress = 4,
        Paused = 5,
        Aborted = 6,
        Error = 7
    };
    // 1 ready, 3 connecting, 9 transferring, 12 finalizing.
    enum eState : std::int32_t {
        Ready = 1,
        Connecting = 3,
        Transferring = 9,
        Finalizing = 12
    };

    // The error codes of a job (the value of an Error message), fixed numbers that reach the
    // engine's callers; errorText gives the text of each.
    enum eTransferError : std::int32_t {
        NoTransferError = 0,
        HostNotResolved = 101,
        ConnectFailed = 102,
        SecureConnectionFailed = 103,
        ConnectionLost = 104,
        TimedOut = 105,
        ServerError = 106,
        TooManyRedirects = 107,
        InsecureRedirect = 108,
        ProxyRefused = 109,
        AuthenticationFailed = 110,
        WrongSize = 111,
        NotInitialised = 112,
        InvalidJob = 113,
        ChecksumMismatch = 114,
        DiskFull = 115,
        FolderUnusable = 116,
        WriteFailed = 117,
    };

    static std::string errorText(std::int32_t code);
};

} // namespace ZEL::PX3
