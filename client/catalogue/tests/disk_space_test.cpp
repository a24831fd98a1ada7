// The space rules before a request starts: what is on its way, the check of a request, and the
// storage information they read.
#include "CatalogueFakes.h"

#include "DataSize.h"
#include "DiskSpaceCalculator.h"
#include "ProductDownloadsModel.h"
#include "ProductInstallationsModel.h"
#include "RealDiskSpaceChecker.h"
#include "RealStorageInformation.h"
#include "Configuration.h"

#include <oslayer/HostPath.h>

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

using namespace cataloguetest;
using client::DiskSpaceCalculator;
using client::ProductDownload;
using client::ProductInstallation;
using client::StorageInformation;

namespace {

// Checks space arithmetic over in-memory volumes, models and a fake engine. Each table case
// arranges the fixture, then check() builds a new checker over that state and returns whether the
// request fits, with the sentence to show if not. The expected figures follow one pattern: a
// download needs the bytes it still lacks in the download folder, and an installation needs one
// and a half times the installer's size in its target folder. The calculator test covers amounts
// already queued, in the same folder-to-bytes form that the checker receives as pending, and the
// last test reads a real folder's volume.
constexpr quint64 MiB = 1024 * 1024;
constexpr quint64 GiB = 1024 * MiB;
// Messages put this between a number and its unit so that a line cannot break there; an ordinary
// space in an expected text would fail the comparison.
const QString nbsp = QString(QChar(0x00A0));

// The path must have a host equivalent, because the result is dereferenced without a test.
QString host(const char* windowsPath)
{
    return QString::fromStdString(*zel::os::toHostPath(windowsPath));
}

// Volumes by the host folder they are mounted on; a folder is on the deepest one above it.
class FakeStorage : public StorageInformation {
public:
    // Mounting on a folder again replaces its earlier volume, which cases use to change the free
    // space of C. The device comes from the name, so volumes with different names have different
    // devices.
    void mount(const QString& folder, const QString& name, qint64 free, const QString& fileSystem = "NTFS")
    {
        Volume volume;
        volume.device = "dev-" + name;
        volume.rootPath = folder;
        volume.displayName = name;
        volume.bytesAvailable = free;
        volume.fileSystemType = fileSystem;
        volume.valid = true;
        m_volumes[folder] = volume;
    }
    Volume volume(const QString& folder) const override
    {
        Volume found;
        for (auto it = m_volumes.cbegin(); it != m_volumes.cend(); ++it) {
            // Adding the slash keeps a sibling out: with mounts on /r and /r/Downloads,
            // /r/Downloads/x matches both and the longer one wins, while /r/DownloadsOld matches
            // /r alone. Mount folders must therefore have no slash at the end.
            if ((folder == it.key() || folder.startsWith(it.key() + "/")) && it.key().size() >= found.rootPath.size())
                found = it.value();
        }
        // A folder under no mount gets a default-constructed volume.
        return found;
    }

private:
    QMap<QString, Volume> m_volumes;
};

// Byte counts are set when done is above zero, so a Complete download made without it still has
// bytesDone 0. Code that reads these must go by the state, or it would count the whole file as
// missing.
ProductDownload download(int id, int product, ProductDownload::eType type, quint64 size,
    ProductDownload::eState state = ProductDownload::NotStarted, quint64 done = 0)
{
    ProductDownload made;
    made.downloadId = DownloadID(id);
    made.upid = upid(product);
    made.type = type;
    made.displayName = QStringLiteral("Product %1").arg(product);
    made.installerSize = size;
    made.state = state;
    made.bytesDone = done;
    made.bytesTotal = done > 0 ? size : 0;
    return made;
}

} // namespace

// Downloads go to C:\Downloads, full products to the application location C:\Apps, product 3's
// updates into its own folder E:\Plugins (a volume of its own); volumes C (system), D (mounted on
// C:\Downloads when a case asks) and E.
class DiskSpace : public ::testing::Test {
public: // the cases' arrangements reach in
    // Also called again by the table test for each case, so it has to restore whatever a case may
    // have changed in the configuration and the mounts.
    void SetUp() override
    {
        easyPal.setDownloadDir("C:\\Downloads");
        FakeProduct withFolder;
        withFolder.installDirs[1] = "C:\\Plugins\\Product3";
        easyPal.setProduct(upid(3), withFolder);
        configuration.setDownloadLocation(QUrl::fromLocalFile(host("C:\\Downloads")));
        // The last folders of this path are left out of the existing set below, so the checker has
        // to cope with an application location that is not there yet.
        configuration.setAppLocation(QUrl::fromLocalFile(host("C:\\Apps\\Not\\Made\\Yet")));
        existing = {host("C:\\"), host("C:\\Downloads"), host("C:\\Apps"), host("C:\\Plugins\\Product3"), host("C:\\Other")};
        storage.mount(host("C:\\"), "C", 1000 * MiB);
        storage.mount(host("C:\\Plugins"), "E", 1000 * MiB);
    }

    // The checker asks for existing folders, pending sizes, a usable location and FAT32 through
    // callbacks, which read the fixture at the time of the call; a case can thus change any of
    // them without touching the disk.
    std::pair<bool, QString> check(const QList<DownloadID>& ids)
    {
        client::RealDiskSpaceChecker checker(
            storage, easyPal, downloads, configuration,
            [this](const QString& folder) { return existing.contains(folder); },
            [this](bool withRunning) {
                // A request competes with the download in progress as well, so the checker must
                // ask for pending sizes with the running one included.
                EXPECT_TRUE(withRunning);
                return pending;
            },
            [this](const QUrl&) { return locationUsable; },
            [this](const QUrl& folder) { return storage.volume(folder.toLocalFile()).fileSystemType == "FAT32"; });
        return checker.check(ids);
    }

    // Spaces are replaced inside the two sizes alone; those between the words stay ordinary.
    static QString sentence(const char* volume, const char* needed, const char* available)
    {
        return QStringLiteral("Not enough space on volume %1, %2 needed, but only %3 available.")
            .arg(QString::fromLatin1(volume), QString::fromLatin1(needed).replace(' ', nbsp),
                QString::fromLatin1(available).replace(' ', nbsp));
    }

    FakeEasyPAL easyPal;
    client::ProductDownloadsModel downloads;
    client::ProductInstallationsModel installations;
    client::Configuration configuration;
    FakeStorage storage;
    QSet<QString> existing;
    // Bytes already promised, by host folder; the empty key stands for the application location.
    DiskSpaceCalculator::RequiredSizes pending;
    bool locationUsable = true;
};

TEST_F(DiskSpace, TheCheckAddsUpEachVolumeAndNamesTheShortOnesInTheirOrder)
{
    struct Case {
        const char* name;
        std::function<void(DiskSpace&)> arrange;
        QList<DownloadID> ids;
        QString message; // empty: it fits
    };
    const Case cases[] = {
        {"one volume, fits: 400 MB download and 600 MB installation of 1000 MB",
            [](DiskSpace& t) { t.downloads.setDownload(download(1, 1, ProductDownload::FullProduct, 400 * MiB)); },
            {DownloadID(1)}, {}},
        {"one volume, one byte short",
            [](DiskSpace& t) { t.downloads.setDownload(download(1, 1, ProductDownload::FullProduct, 400 * MiB + 1)); },
            {DownloadID(1)}, sentence("C", "1000 MB", "1000 MB")},
        {"what a paused download has is not needed again",
            [](DiskSpace& t) {
                // 200 MiB are left to download and 750 to install, 950 together. Counting the
                // whole 500 again would make 1250 and fail.
                t.downloads.setDownload(download(1, 1, ProductDownload::FullProduct, 500 * MiB, ProductDownload::Paused, 300 * MiB));
            },
            {DownloadID(1)}, {}},
        {"a complete download or one from a medium needs only its installation",
            [](DiskSpace& t) {
                // The installations need 900 + 60 = 960 MiB; adding either the 600 or the 40
                // already present would change the sum, and the 600 would exceed the space.
                t.downloads.setDownload(download(1, 1, ProductDownload::FullProduct, 600 * MiB, ProductDownload::Complete));
                ProductDownload medium = download(2, 2, ProductDownload::FullProduct, 40 * MiB, ProductDownload::Complete);
                medium.isFromMedia = true;
                t.downloads.setDownload(medium);
            },
            {DownloadID(1), DownloadID(2)}, {}},
        {"two volumes: the download folder's first, then the installation's",
            [](DiskSpace& t) {
                // D must take 200 + 600 = 800 MiB. C must take 300 + 900 = 1200 MiB, which is
                // shown as 1 GB.
                t.storage.mount(host("C:\\Downloads"), "D", 100 * MiB);
                t.downloads.setDownload(download(1, 1, ProductDownload::FullProduct, 200 * MiB));
                t.downloads.setDownload(download(2, 2, ProductDownload::PlayerEdition, 600 * MiB));
            },
            {DownloadID(1), DownloadID(2)}, sentence("D", "800 MB", "100 MB") + " " + sentence("C", "1 GB", "1000 MB")},
        {"an update goes into its product's folder, on its volume",
            [](DiskSpace& t) {
                // The 700 MiB download fits on C, but the installation needs 1050 MiB on E, shown
                // as 1 GB, so E alone is named.
                t.downloads.setDownload(download(1, 3, ProductDownload::Update, 700 * MiB));
            },
            {DownloadID(1)}, sentence("E", "1 GB", "1000 MB")},
        {"what is already queued counts on its folder's volume, the application location for the empty folder",
            [](DiskSpace& t) {
                t.downloads.setDownload(download(1, 1, ProductDownload::FullProduct, 100 * MiB));
                // C carries 600 queued + 100 + 150 = 850 MiB and fits. E is short through the
                // queue alone, though the request itself puts nothing there.
                t.pending[QString()] = 600 * MiB;
                t.pending[host("C:\\Plugins\\Product3")] = 1001 * MiB;
            },
            {DownloadID(1)}, sentence("E", "1001 MB", "1000 MB")},
        {"an unusable download location is replaced by the engine's folder",
            [](DiskSpace& t) {
                t.locationUsable = false;
                t.configuration.setDownloadLocation(QUrl::fromLocalFile(host("C:\\Other")));
                // With no room at all on O, the case can pass only if the configured folder is
                // dropped; on C the 250 MiB fit easily.
                t.storage.mount(host("C:\\Other"), "O", 0);
                t.downloads.setDownload(download(1, 1, ProductDownload::FullProduct, 100 * MiB));
            },
            {DownloadID(1)}, {}},
        {"a file of 4 GiB cannot be downloaded to a FAT32 volume, whatever room it has",
            [](DiskSpace& t) {
                t.storage.mount(host("C:\\Downloads"), "Stick", qint64(64) * 1024 * MiB, "FAT32");
                t.storage.mount(host("C:\\"), "C", qint64(64) * 1024 * MiB);
                // FAT32 holds at most 4 GiB less one byte in a file, so this size passes and the
                // next byte is refused. Both volumes have 64 GiB free, which rules out a shortage
                // of space.
                t.downloads.setDownload(download(1, 1, ProductDownload::FullProduct, 4 * GiB - 1));
                t.downloads.setDownload(download(2, 2, ProductDownload::FullProduct, 4 * GiB));
            },
            {DownloadID(1), DownloadID(2)},
            "Product 2 cannot be downloaded to volume Stick: its file system (FAT32) cannot hold a file of 4" + nbsp + "GB."},
        {"a download of unknown identity needs nothing", [](DiskSpace&) {}, {DownloadID(99)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        downloads.clear();
        pending.clear();
        locationUsable = true;
        // Mounts from the case before would otherwise remain, such as D on the download folder,
        // since SetUp puts back just C and E.
        storage = FakeStorage();
        SetUp();
        c.arrange(*this);
        const auto [fits, message] = check(c.ids);
        EXPECT_EQ(fits, c.message.isEmpty());
        EXPECT_EQ(message.toStdString(), c.message.toStdString());
    }
}

TEST(DiskSpaceCalculator, OnlyWhatIsQueuedCountsAndTheRunningDownloadWhenAsked)
{
    FakeEasyPAL easyPal;
    easyPal.setDownloadDir("C:\\Downloads");
    FakeProduct withFolder;
    withFolder.installDirs[1] = "C:\\Plugins\\Product3";
    easyPal.setProduct(upid(3), withFolder);
    client::ProductDownloadsModel downloads;
    client::ProductInstallationsModel installations;
    // The models cover each state: queued 100 MiB counts, active has 50 - 20 = 30 MiB left, and
    // paused or complete downloads add nothing to the download folder.
    downloads.setDownload(download(1, 1, ProductDownload::FullProduct, 100 * MiB, ProductDownload::Queued));
    downloads.setDownload(download(2, 2, ProductDownload::FullProduct, 50 * MiB, ProductDownload::Active, 20 * MiB));
    downloads.setDownload(download(3, 4, ProductDownload::FullProduct, 70 * MiB, ProductDownload::Paused, 10 * MiB));
    downloads.setDownload(download(4, 3, ProductDownload::Update, 10 * MiB, ProductDownload::Complete));
    downloads.setDownload(download(5, 5, ProductDownload::FullProduct, 30 * MiB, ProductDownload::Complete));
    downloads.setDownload(download(6, 6, ProductDownload::FullProduct, 30 * MiB, ProductDownload::Complete));
    const auto installation = [&](int product, int type, quint64 size, qint32 state) {
        ProductInstallation made;
        made.artifact.upid = upid(product);
        made.artifact.type = type;
        made.artifact.size = size;
        made.state = state;
        installations.setInstallation(upid(product), made);
    };
    installation(3, ProductDownload::Update, 10 * MiB, ProductInstallation::Queued);
    // The odd byte shows the rounding: half of 30 MiB + 1 is cut to 15 MiB, which gives 45 MiB +
    // 1.
    installation(5, ProductDownload::FullProduct, 30 * MiB + 1, ProductInstallation::Queued);
    // Already succeeded, so it no longer needs space and must not appear in the sums.
    installation(6, ProductDownload::FullProduct, 30 * MiB, ProductInstallation::Succeeded);

    DiskSpaceCalculator calculator(easyPal, downloads, installations);
    const DiskSpaceCalculator::RequiredSizes without{
        {host("C:\\Downloads"), 100 * MiB}, {host("C:\\Plugins\\Product3"), 15 * MiB}, {QString(), 45 * MiB + 1}};
    EXPECT_EQ(calculator.requiredSizes(false), without);
    DiskSpaceCalculator::RequiredSizes with = without;
    // Asking for the running download changes the download folder alone, by the 30 MiB it still
    // lacks.
    with[host("C:\\Downloads")] += 30 * MiB;
    EXPECT_EQ(calculator.requiredSizes(true), with);
}

TEST(RealStorageInformation, AFolderOnTheSystemDriveAndFoldersThatAreNotThere)
{
    const QString folder = host("C:\\Users");
    QDir().mkpath(folder);
    const StorageInformation::Volume volume = client::RealStorageInformation().volume(folder);
    ASSERT_TRUE(volume.valid);
    // The volume is reported in Windows terms, although the folder asked about is a host path.
    EXPECT_EQ(volume.rootPath, "C:\\");
    EXPECT_FALSE(volume.device.isEmpty());
    EXPECT_FALSE(volume.displayName.isEmpty());
    EXPECT_GT(volume.bytesAvailable, 0);
    EXPECT_EQ(volume.fileSystemType, "NTFS");
    EXPECT_TRUE(volume.isSameVolume(client::RealStorageInformation::volumeOf(host("C:\\"))));
    // A missing absolute folder, a relative one and an empty string all give an invalid volume;
    // none falls back to a parent or the working folder.
    for (const QString& missing : {host("C:\\No\\Such"), QString("relative/folder"), QString()})
        EXPECT_FALSE(client::RealStorageInformation::volumeOf(missing).valid) << missing.toStdString();
}
