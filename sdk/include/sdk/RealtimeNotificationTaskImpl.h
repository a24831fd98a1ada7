#pragma once

#include "sdk/RealtimeNotificationHandle.h"
#include "sdk/RequestData.h"
#include "sdk/SDKTaskGeneric.h"

namespace zel::cloud::sdk {

/// Opens the realtime-notification websocket with the session's access token as bearer and
/// yields its handle. Cancelling before the connection is open ends the task with code 10 and
/// closes the connection should it open later; once the task has ended, cancel changes nothing.
class RealtimeNotificationTaskImpl
    : public SDKTaskGeneric<RealtimeNotificationConnectionData, RealtimeNotificationHandle> {
protected:
    pplx::task<RealtimeNotificationHandle> execute(RealtimeNotificationConnectionData data) override;
    void onCancel() override;

private:
    pplx::task<RealtimeNotificationHandle> connect(const std::string& url, const std::string& accessToken);

    /// Set once: true when the connection opened, false when the task was cancelled first.
    pplx::task_completion_event<bool> m_opened;
};

} // namespace zel::cloud::sdk
