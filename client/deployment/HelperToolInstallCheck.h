#pragma once

#include "HelperToolInstallStatus.h"

#include <QObject>

namespace zel::cloud::client {

// Checks that the helper tool the installers need is installed.
class HelperToolInstallCheck : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual HelperToolInstallStatus helperToolInstallStatus() const = 0;

public slots:
    virtual void retryInstall() = 0;

signals:
    void helperToolInstallStatusChanged(zel::cloud::client::HelperToolInstallStatus status);
};

} // namespace zel::cloud::client
