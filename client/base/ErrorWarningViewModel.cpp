/*
 * Replaces the message as a whole under the write lock, while each getter locks only for its own
 * field, so two getter calls may straddle a new message.
 */
#include "ErrorWarningViewModel.h"

namespace zel::cloud::client {

ErrorWarningViewModel::Severity ErrorWarningViewModel::severity() const
{
    QReadLocker lock(&m_lock);
    return m_severity;
}

QString ErrorWarningViewModel::title() const
{
    QReadLocker lock(&m_lock);
    return m_title;
}

QString ErrorWarningViewModel::description() const
{
    QReadLocker lock(&m_lock);
    return m_description;
}

Qt::TextFormat ErrorWarningViewModel::descriptionTextFormat() const
{
    QReadLocker lock(&m_lock);
    return m_descriptionTextFormat;
}

void ErrorWarningViewModel::setLogMessage(const LogMessage& message)
{
    {
        QWriteLocker lock(&m_lock);
        m_severity = message.severity;
        m_title = message.title;
        m_description = message.description;
        m_descriptionTextFormat = message.descriptionTextFormat;
    }
    // Emitted after the lock is released, because a directly connected view calls the getters,
    // which would otherwise block on it.
    emit modelUpdated();
}

} // namespace zel::cloud::client
