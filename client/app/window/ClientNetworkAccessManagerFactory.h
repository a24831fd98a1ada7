#pragma once

#include <QQmlNetworkAccessManagerFactory>

namespace zel::cloud::client {

// Gives every network access of the QML engine a disk cache in "network_cache" of the client's
// cache folder.
class ClientNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;
};

} // namespace zel::cloud::client
