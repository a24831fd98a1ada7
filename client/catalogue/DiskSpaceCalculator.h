#pragma once

#include "ProductDownload.h"

#include <QMap>
#include <QString>

namespace zel::cloud::client {
class IEasyPAL;
class ProductDownloadsModel;
class ProductInstallationsModel;
}

namespace zel::cloud::client {

// The room that what is already on its way needs: the bytes still to come of the queued
// downloads, in the download folder, and one and a half installers for each queued installation,
// in its installation folder.
class DiskSpaceCalculator {
public:
    // Bytes needed, by host folder. The empty folder stands for the application location, where
    // full products and players go (the caller knows it; the engine does not).
    using RequiredSizes = QMap<QString, quint64>;

    DiskSpaceCalculator(IEasyPAL& easyPal, ProductDownloadsModel& downloads, ProductInstallationsModel& installations);
    virtual ~DiskSpaceCalculator() = default;

    // `withRunningDownload`: the download in progress counts with what it still lacks.
    virtual RequiredSizes requiredSizes(bool withRunningDownload);

    // What a download still lacks of its installer.
    static quint64 remainingBytes(const ProductDownload& download);
    // An installation needs room for one and a half installers.
    static quint64 installationBytes(quint64 installerSize);
    // Where the product goes: its installation folder for an update (empty when the engine has
    // none), the application location (empty) for anything else.
    static QString installationFolder(IEasyPAL& easyPal, const commons::UPID& upid, int type);
    // The engine's download folder as a host folder; empty when it has none.
    static QString downloadFolder(IEasyPAL& easyPal);

private:
    IEasyPAL& m_easyPal;
    ProductDownloadsModel& m_downloads;
    ProductInstallationsModel& m_installations;
};

} // namespace zel::cloud::client
