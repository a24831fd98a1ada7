#pragma once

#include "Error.h"
#include "InstallableArtifact.h"

#include "commons/UPID.h"
#include "engine/SNPID.h"

#include <QObject>

#include <cstdint>
#include <string>

namespace zel::cloud::client {
class IEasyPAL;
class LogModel;
}

namespace zel::cloud::client {

// Registers content libraries that already sit in a folder, reporting like the installer manager.
class ContentInstallation : public QObject {
    Q_OBJECT
public:
    // 0 the folder holds the product's library, 1 a library of another product, 2 none.
    enum Validation : std::int32_t {
        Valid = 0,
        OtherProduct = 1,
        NoLibrary = 2
    };

    using QObject::QObject;

    // The validation result; descriptorPath is the descriptor file that was looked at last.
    virtual std::int32_t validateLibraryPath(
        const zel::commons::UPID& upid, const std::wstring& path, std::wstring& descriptorPath)
    {
        Q_UNUSED(upid)
        Q_UNUSED(path)
        Q_UNUSED(descriptorPath)
        return NoLibrary;
    }
    virtual void install(const zel::commons::UPID& upid, ZEL::PA::SNPID snpid, const QString& path)
    {
        Q_UNUSED(upid)
        Q_UNUSED(snpid)
        Q_UNUSED(path)
    }

signals:
    void enqueued(const zel::cloud::client::InstallableArtifact& artifact);
    void started(const zel::cloud::client::InstallableArtifact& artifact);
    void succeeded(const zel::cloud::client::InstallableArtifact& artifact, bool isReinstall = false);
    void failed(const zel::cloud::client::InstallableArtifact& artifact, const zel::cloud::client::Error& error,
        bool isReinstall = false);
};

} // namespace zel::cloud::client
