#pragma once

#include <QObject>

namespace zel::cloud::client {

// The local notification publisher that other programs of the maker subscribe to.
class OrvaneRpcNotificationServer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace zel::cloud::client
