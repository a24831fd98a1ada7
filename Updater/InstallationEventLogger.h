#pragma once

#include <QString>
#include <QtGlobal>

namespace zel::cloud::client::selfupdatehelper {

// Reports the course of an installation as telemetry. Events: 1 and 5 start the phase's clock,
// 3 and 4 a finished and a failed download, 7 and 8 a finished and a failed installation (the
// message is the failure's reason); 2, 6 and 9 to 12 send nothing.
class InstallationEventLogger {
public:
    virtual ~InstallationEventLogger() = default;
    virtual void setAttributes(const QString& packageName, const QString& packageVersion, quint64 sizeInBytes,
        qint32 installerType, qint32 source, qint32 downloadBackend) = 0;
    virtual void setPackageInfo(const QString& packageName, const QString& packageVersion, qint32 source) = 0;
    virtual void logEvent(qint32 event, const QString& message) = 0;
};

} // namespace zel::cloud::client::selfupdatehelper
