#include "NotificationMessage.h"

#include <QJsonDocument>

namespace zel::cloud::client {

QString notificationKindName(std::int32_t kind)
{
    // Kind 1 is reserved and has no type text of its own.
    return kind == ProductInstallationDoneNotification ? QStringLiteral("productInstallationDone") : QString();
}

std::string buildNotificationMessage(std::int32_t kind, const QJsonObject& result)
{
    QJsonObject document;
    document.insert(QStringLiteral("type"), notificationKindName(kind));
    document.insert(QStringLiteral("result"), result);
    // QJsonObject keeps its keys sorted, so the compact text has them in ascending order.
    const QByteArray json = QJsonDocument(document).toJson(QJsonDocument::Compact);
    std::string message{'O', 'V', '\x01', '\x00'};
    message.append(json.constData(), static_cast<std::size_t>(json.size()));
    return message;
}

} // namespace zel::cloud::client
