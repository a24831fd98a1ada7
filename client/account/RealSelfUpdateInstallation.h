#pragma once

#include "SelfUpdateInstallation.h"
#include "SelfUpdateSpace.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

namespace zel::cloud::client {

// Copies the updater (the folder "Upshift" beside the client's program) into this user's private
// temporary folder, checks the room for the installation, starts the copy detached with the
// installer to run, and quits the client. Lives on the worker thread.
class RealSelfUpdateInstallation : public SelfUpdateInstallation {
    Q_OBJECT
public:
    using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

    // Defaults: the running client's program folder, a detached process, the system's volumes.
    explicit RealSelfUpdateInstallation(const QString& programFolder = QString(), ProcessStarter starter = {},
        VolumeOf volumeOf = RealStorageInformation::volumeOf);

    void install(const QString& installerPath, const QString& packageVersion) override;
    void retry() override;
    Status status() const override;
    QString errorMessage() const override;

    // The folder the updater is copied into.
    QString copyFolder() const { return m_copyFolder; }

private:
    void copyAndStart();
    void fail(const QString& text);

    const QString m_sourceFolder;
    const QString m_copyFolder;
    const QString m_installPath;
    const ProcessStarter m_starter;
    const VolumeOf m_volumeOf;
    std::atomic<std::int32_t> m_status{Idle};
    mutable QMutex m_errorMutex;
    QString m_errorMessage;
    QString m_installerPath;
    std::int64_t m_installerSize = 0;
    QString m_packageVersion;
};

// Copies a folder with everything below it, or a file; false at the first failure. The target must
// not exist yet. Links are never followed: a symbolic link anywhere in the source fails the copy.
bool copyFolderTree(const QString& source, const QString& target);

} // namespace zel::cloud::client
