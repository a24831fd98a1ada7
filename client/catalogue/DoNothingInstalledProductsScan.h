#pragma once

#include "InstalledProductsScan.h"

#include <QMetaObject>

namespace zel::cloud::client {

// A scan that finds nothing: it reports itself running and, from the event loop, done again, so
// that whoever waits for it (the global refresh) sees it end.
class DoNothingInstalledProductsScan : public InstalledProductsScan {
public:
    DoNothingInstalledProductsScan(PAL&, IEasyPAL&) {}
    bool isRefreshing() const override { return m_refreshing; }
    void refresh() override
    {
        if (m_refreshing)
            return;
        m_refreshing = true;
        emit refreshingChanged(true);
        QMetaObject::invokeMethod(this, [this] {
            m_refreshing = false;
            emit refreshingChanged(false);
        }, Qt::QueuedConnection);
    }

private:
    bool m_refreshing = false;
};

} // namespace zel::cloud::client
