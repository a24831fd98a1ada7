/*
 * Works out how many bytes a self-update needs on each volume and throws when a volume falls
 * short. The download check adds up the needs of folders that share a volume, while the later
 * check covers the installation alone. Both collect shortfalls first and turn them into one
 * message, carried by insufficient_disk_space_error; unusable sizes or volumes give other
 * exception types. directorySize() measures files and folders for such checks.
 */
#include "SelfUpdateSpace.h"

#include "DataSize.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

namespace zel::cloud::client {

namespace {

std::uint64_t oneAndAHalf(std::uint64_t bytes)
{
    // Multiplies before dividing to keep the half: 101 bytes give 151, rounded down.
    return bytes * 3 / 2;
}

qint64 asNeeded(std::uint64_t bytes)
{
    // Capped because a larger value would turn negative as a signed number and look like no need
    // at all.
    return bytes > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<qint64>(bytes);
}

} // namespace

QString insufficientSpaceMessage(const QList<VolumeShortfall>& shortfalls)
{
    if (shortfalls.isEmpty())
        throw std::invalid_argument("There is no volume with insufficient space?");
    QStringList sentences;
    for (const VolumeShortfall& shortfall : shortfalls) {
        sentences << QCoreApplication::translate("SelfUpdateDownload",
            "Not enough space on volume %1, %2 needed, but only %3 available.")
                         .arg(shortfall.displayName, formatDataSize(shortfall.needed), formatDataSize(shortfall.available));
    }
    return sentences.join(QLatin1Char(' '));
}

void SelfUpdateDownloadSpaceCheck(std::uint64_t installerSize, std::uint64_t helperSize, const QString& downloadFolder,
    const QString& temporaryFolder, const QString& installFolder, const VolumeOf& volumeOf)
{
    if (helperSize == 0)
        throw std::invalid_argument("Helper tool has a size of 0 Bytes");
    if (installerSize == 0)
        throw std::invalid_argument("Installer has a size of 0 Bytes");
    const StorageInformation::Volume a = volumeOf(downloadFolder);
    const StorageInformation::Volume b = volumeOf(temporaryFolder);
    const StorageInformation::Volume c = volumeOf(installFolder);
    // All three volumes must be valid before they are compared with each other below.
    if (!a.valid || !b.valid || !c.valid)
        throw std::runtime_error("StorageInfo invalid");

    const std::uint64_t s = installerSize;
    const std::uint64_t h = helperSize;
    const std::uint64_t install = oneAndAHalf(s);
    const bool ab = a.isSameVolume(b);
    const bool bc = b.isSameVolume(c);
    const bool ac = a.isSameVolume(c);
    // Needs on a shared volume are summed, since separate tests could each pass: with 200 MB free,
    // a 100 MB installer and its 150 MB installation fit singly but not together.
    QList<VolumeShortfall> shortfalls;
    // Two equal pairs imply the third. For an installer of 100 MB and a helper of 10 MB, one
    // shared volume needs 100 + 150 + 10 = 260 MB.
    if (ab && bc) {
        appendShortfall(shortfalls, a, asNeeded(s + install + h));
    } else if (bc) {
        // Same sizes with the download on a volume of its own: 160 MB on b and 100 MB on a.
        appendShortfall(shortfalls, b, asNeeded(install + h));
        appendShortfall(shortfalls, a, asNeeded(s));
    } else if (ab) {
        appendShortfall(shortfalls, a, asNeeded(s + h));
        appendShortfall(shortfalls, c, asNeeded(install));
    } else if (ac) {
        appendShortfall(shortfalls, a, asNeeded(s + install));
        appendShortfall(shortfalls, b, asNeeded(h));
    } else {
        appendShortfall(shortfalls, a, asNeeded(s));
        appendShortfall(shortfalls, c, asNeeded(install));
        appendShortfall(shortfalls, b, asNeeded(h));
    }
    // Thrown only after each volume was examined, so the message can name several at once.
    if (!shortfalls.isEmpty())
        throw insufficient_disk_space_error(insufficientSpaceMessage(shortfalls));
}

void SelfUpdateSpaceCheck(std::int64_t installerSize, const QString& installFolder, const VolumeOf& volumeOf)
{
    if (installerSize == 0)
        throw std::invalid_argument("Installer has a size of 0 Bytes");
    const StorageInformation::Volume volume = volumeOf(installFolder);
    if (!volume.valid)
        throw std::runtime_error("StorageInfo invalid");
    QList<VolumeShortfall> shortfalls;
    // A negative size counts as 0 here; cast directly, it would become a huge unsigned number.
    appendShortfall(shortfalls, volume, asNeeded(oneAndAHalf(static_cast<std::uint64_t>(std::max<std::int64_t>(installerSize, 0)))));
    if (!shortfalls.isEmpty())
        throw insufficient_disk_space_error(insufficientSpaceMessage(shortfalls));
}

std::int64_t directorySize(const QString& path)
{
    const QFileInfo info(path);
    // A dangling link doesn't count as missing; like other links it measures 0 below.
    if (!info.exists() && !info.isSymLink())
        throw std::runtime_error("No such file or folder: " + path.toStdString());
    if (!info.isDir() || info.isSymLink())
        return info.isSymLink() ? 0 : info.size();
    std::int64_t total = 0;
    // Without the FollowSymlinks flag the iterator doesn't enter linked folders, so their contents
    // aren't counted and a link cycle can't trap it.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isFile() && !entry.isSymLink())
            total += entry.size();
    }
    return total;
}

} // namespace zel::cloud::client
