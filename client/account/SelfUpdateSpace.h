#pragma once

#include "RealStorageInformation.h"
#include "VolumeShortfall.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace zel::cloud::client {

// Too little room on one or more volumes; the message names each of them.
class insufficient_disk_space_error : public std::runtime_error {
public:
    explicit insufficient_disk_space_error(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// How the space rules see the volume of a folder: the system's storage information in the product.
using VolumeOf = std::function<StorageInformation::Volume(const QString& folder)>;

// One sentence per volume, in the list's order, joined by a blank. Throws std::invalid_argument
// for an empty list.
QString insufficientSpaceMessage(const QList<VolumeShortfall>& shortfalls);

// The room the whole self-update needs: the installer (S bytes) in the download folder, the update
// helper (H bytes) copied into the temporary folder, and one and a half installers on the volume of
// the program folder. Throws std::invalid_argument for a size of 0, std::runtime_error for a
// volume that cannot be read, insufficient_disk_space_error when a volume is short.
void SelfUpdateDownloadSpaceCheck(std::uint64_t installerSize, std::uint64_t helperSize, const QString& downloadFolder,
    const QString& temporaryFolder, const QString& installFolder, const VolumeOf& volumeOf = RealStorageInformation::volumeOf);

// The installation's own rule: one and a half installers on the volume of the program folder.
void SelfUpdateSpaceCheck(std::int64_t installerSize, const QString& installFolder, const VolumeOf& volumeOf = RealStorageInformation::volumeOf);

// The size of a file, or of everything below a folder (links are not followed). Throws
// std::runtime_error when the path does not exist.
std::int64_t directorySize(const QString& path);

} // namespace zel::cloud::client
