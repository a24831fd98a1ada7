#pragma once

#include <cstdint>
#include <string>

namespace ZEL::PX3 {

// The messages and states of a download job and the texts of its error codes.
class ConnectionBase {
public:
    // 0 state changed (value: the state), 2 received (data: MsgDownloadCompletedData), 4 progress
    // (value: the state; data: MsgProgressData), 5 paused, 6 aborted, 7 error (value: the code).
    enum eMessage : std::int32_t { StateChanged = 0, Sent = 1, Received = 2, Finished = 3, Progress = 4, Paused = 5, Aborted = 6, Error = 7 };
    // 1 ready, 3 connecting, 9 transferring, 12 finalizing.
    enum eState : std::int32_t { Ready = 1, Connecting = 3, Transferring = 9, Finalizing = 12 };

    static std::string errorText(std::int32_t code);
};

} // namespace ZEL::PX3
