#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <string>

namespace zel::cloud::client {

enum NotificationKind : std::int32_t {
    ReservedNotification = 1,
    ProductInstallationDoneNotification = 2
};

// The "type" text of a kind; empty for a kind the peers do not know.
QString notificationKindName(std::int32_t kind);

// One frame for the subscribers: "OV", the protocol version 1 as 16-bit little-endian, then the
// document {"result":...,"type":...} as compact UTF-8 JSON with its keys sorted.
std::string buildNotificationMessage(std::int32_t kind, const QJsonObject& result);

} // namespace zel::cloud::client
