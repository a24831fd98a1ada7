#pragma once

#include "SelfUpdateCheck.h"

#include <atomic>

namespace zel::cloud::client {

// A check that asks no service: every start finds the client up to date.
class StaticSelfUpdateCheck : public SelfUpdateCheck {
public:
    StaticSelfUpdateCheck(VelmoApi&, const zel::commons::UPID&, const zel::commons::VersionNumber&, int,
        const zel::commons::VersionNumber&)
    {
    }
    Status status() const override { return m_status; }
    void start() override
    {
        if (m_status.exchange(UpToDate) == UpToDate)
            return;
        emit upToDate();
    }

private:
    std::atomic<Status> m_status{Idle};
};

} // namespace zel::cloud::client
