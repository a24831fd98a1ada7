#pragma once

#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// The form of the "Installation" event: the client's, or the older one Upshift still sends, which
// has a "Download backend" instead of an "Installation type" and no "Partially Succeeded" state
// (its 4 is "Failed").
enum class InstallationForm {
    Client,
    Upshift
};

// One step of bringing a product onto the computer; the numbers are those of the telemetry texts.
// The client fills the installation type, Upshift the download backend.
struct InstallationEvent {
    qint32 phase = 0; // 1 download check, 2 download, 3 installation preparation, 4 installation
    qint32 state = 0; // 1 queued, 2 started, 3 succeeded, 4 partially succeeded, 5 failed (Upshift: 4 failed)
    double secondsSincePhaseStarted = 0.0;
    QString failureReason;
    QString packageName;
    QString packageVersion;
    qint32 installerType = 0; // 1 full product, 2 update, 3 content
    qint32 installationType = 0; // 1 initial installation, 2 re-installation
    quint64 installerSizeMiB = 0;
    qint32 source = 0; // 1 the account service, 2 install media
    qint32 downloadBackend = 0; // 1 the engine, 2 the download program
};

// Moving one product's folders.
struct RelocationEvent {
    qint32 state = 0;
    QString failureReason;
    QString packageName;
};

// One relocation of all relocatable products into a new base folder.
struct BatchRelocationEvent {
    qint32 state = 0;
    quint32 failedCount = 0;
    quint32 succeededCount = 0;
};

} // namespace zel::cloud::client
