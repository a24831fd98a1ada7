#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// Hands over to the updater and quits the client.
class SelfUpdateInstallation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void install(const QString&, const QString&) = 0;

signals:
    void started();
    void failed();
};

} // namespace zel::cloud::client
