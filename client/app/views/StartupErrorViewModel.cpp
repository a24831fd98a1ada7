/*
 * Keeps the three error values under one mutex and announces changes only after releasing it.
 */
#include "views/StartupErrorViewModel.h"

#include <QMutexLocker>

namespace zel::cloud::client {

StartupErrorViewModel::ErrorType StartupErrorViewModel::errorType() const
{
    // The return value is copied before the lock is released, so the caller never shares the
    // member with a writer.
    QMutexLocker lock(&m_mutex);
    return m_errorType;
}

QString StartupErrorViewModel::title() const
{
    QMutexLocker lock(&m_mutex);
    return m_title;
}

QString StartupErrorViewModel::message() const
{
    QMutexLocker lock(&m_mutex);
    return m_message;
}

void StartupErrorViewModel::setError(ErrorType type, const QString& title, const QString& message)
{
    // The flags carry the result past the lock, where slots may call the getters without deadlock.
    // All three values are stored before the first signal, so a slot for the type already reads
    // the new title and message.
    bool typeChanged = false;
    bool titleChangedNow = false;
    bool messageChangedNow = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_errorType != type) {
            m_errorType = type;
            typeChanged = true;
        }
        if (m_title != title) {
            m_title = title;
            titleChangedNow = true;
        }
        if (m_message != message) {
            m_message = message;
            messageChangedNow = true;
        }
    }
    if (typeChanged)
        emit errorTypeChanged(type);
    if (titleChangedNow)
        emit titleChanged(title);
    if (messageChangedNow)
        emit messageChanged(message);
}

} // namespace zel::cloud::client
