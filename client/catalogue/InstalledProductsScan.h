#pragma once

#include <QObject>

namespace zel::cloud::client {
class PAL;
class IEasyPAL;
}

namespace zel::cloud::client {

// Scans the installed products through the engine.
class InstalledProductsScan : public QObject {
    Q_OBJECT
public:
    enum Status {};
    Q_ENUM(Status)
    using QObject::QObject;
    virtual bool isRefreshing() const = 0;

public slots:
    virtual void refresh() = 0;

signals:
    void refreshingChanged(bool refreshing);
};

} // namespace zel::cloud::client
