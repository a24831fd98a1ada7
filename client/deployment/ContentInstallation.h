#pragma once

#include <QObject>

namespace zel::cloud::client {
class IEasyPAL;
class LogModel;
}

namespace zel::cloud::client {

// Installs content libraries.
class ContentInstallation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace zel::cloud::client
