#pragma once

#include <mutex>

namespace zel::cloud::client {

class Telemetry;

// The process-wide telemetry object: every part of the client reports through the back end set here.
class GlobalTelemetry {
public:
    static GlobalTelemetry& instance()
    {
        static GlobalTelemetry global;
        return global;
    }

    // The back end is not owned; whoever sets it keeps it alive while it is set.
    void setBackend(Telemetry* backend)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_backend = backend;
    }

    Telemetry* backend()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_backend;
    }

private:
    std::mutex m_mutex;
    Telemetry* m_backend = nullptr;
};

} // namespace zel::cloud::client
