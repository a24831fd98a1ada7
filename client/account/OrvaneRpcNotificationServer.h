#pragma once

#include "commons/UPID.h"

#include <QObject>

namespace zel::cloud::client {

// The local notification publisher that other programs of the maker subscribe to.
class OrvaneRpcNotificationServer : public QObject {
public:
    using QObject::QObject;

    // Announces that the product or content library has been installed.
    virtual void publishInstallationDone(const commons::UPID& upid) = 0;
};

} // namespace zel::cloud::client
