/*
 * Watches the system's session-end handle with a socket notifier and emits one signal per wake-up
 * that yields requests, however many there are.
 */
#include "startup/SessionEndPump.h"

#include "oslayer/SessionEnd.h"

#include <QSocketNotifier>

namespace zel::cloud::client {

SessionEndPump::SessionEndPump(QObject* parent)
    : QObject(parent)
{
    const int handle = zel::os::sessionEndWaitHandle();
    // Without a handle nothing is watched, and no signal comes.
    if (handle < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (zel::os::takeSessionEndRequests() > 0)
            emit endRequested();
    });
}

SessionEndPump::~SessionEndPump() = default;

} // namespace zel::cloud::client
