/*
 * Checks the free-space rules of a self-update, the wording of byte sizes and the size of a
 * directory tree. The space tests hand the checks a Machine as the lookup from folder to volume,
 * so the test itself decides which folders share a volume and how many bytes are free there. A
 * check either returns or throws, and the message of a shortfall is taken apart again to see which
 * volumes it names and in what order. The directory test works on real files in a temporary folder
 * below ZEL_SYSTEM_ROOT.
 */
#include <gtest/gtest.h>

#include "DataSize.h"
#include "SelfUpdateSpace.h"
#include "VolumeShortfall.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdlib>

using namespace zel::cloud::client;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;
// S goes to the checks as the installer's size and H as the helper tool's. S is even, so one and a
// half installers are a whole number of bytes, 150 MiB.
constexpr std::uint64_t S = 100 * MiB;
constexpr std::uint64_t H = 10 * MiB;
// Size texts join number and unit with a no-break space, so the expected texts must hold one too.
const QString nbsp = QString(QChar(0x00A0));

// Equal names give equal devices and root paths, so folders mapped to one name lie on one volume.
StorageInformation::Volume volumeNamed(const QString& name, qint64 free, bool valid = true)
{
    StorageInformation::Volume volume;
    volume.device = "dev-" + name;
    volume.rootPath = name;
    volume.displayName = name;
    volume.bytesAvailable = free;
    volume.valid = valid;
    return volume;
}

// Folders A (download), B (temporary), C (program) on named volumes with so many bytes free.
struct Machine {
    QMap<QString, QString> volumeOfFolder;
    QMap<QString, qint64> free;
    QString invalid;

    StorageInformation::Volume operator()(const QString& folder) const
    {
        // A folder without an entry gets an empty name. That equals an unset invalid, so its
        // volume comes back as unreadable with 0 bytes free.
        const QString name = volumeOfFolder.value(folder);
        return volumeNamed(name, free.value(name), name != invalid);
    }
};

// Takes the sixth word of each sentence and drops its comma: "Not enough space on volume Data,
// 260..." gives "Data". This works only for volume names without blanks.
QList<QString> volumesNamed(const QString& message)
{
    QList<QString> names;
    for (const QString& sentence : message.split(". ", Qt::SkipEmptyParts))
        names << sentence.section(' ', 5, 5).chopped(1);
    return names;
}

} // namespace

TEST(SelfUpdateSpace, EachLayoutNeedsItsSumsAndNamesTheShortVolumesInOrder)
{
    struct Case {
        const char* layout;
        QString a, b, c; // volume of each folder
        QMap<QString, qint64> need; // bytes per volume
        QList<QString> order; // volumes named when all are one byte short
    };
    const qint64 s = S, h = H, install = 3 * S / 2;
    // Needs are added up per volume: on one volume 100 + 150 + 10 = 260 MiB. The order is not one
    // of size: with download and temporary together, D needs 110 MiB and is named before X with
    // 150 MiB.
    const Case cases[] = {
        {"one volume", "X", "X", "X", {{"X", s + install + h}}, {"X"}},
        {"temporary and program together", "D", "X", "X", {{"X", install + h}, {"D", s}}, {"X", "D"}},
        {"download and temporary together", "D", "D", "X", {{"D", s + h}, {"X", install}}, {"D", "X"}},
        {"download and program together", "X", "T", "X", {{"X", s + install}, {"T", h}}, {"X", "T"}},
        {"three volumes", "D", "T", "X", {{"D", s}, {"X", install}, {"T", h}}, {"D", "X", "T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        Machine machine;
        machine.volumeOfFolder = {{"A", c.a}, {"B", c.b}, {"C", c.c}};
        // Free space equal to the need must pass; the next steps then take away a single byte.
        machine.free = c.need;
        EXPECT_NO_THROW(SelfUpdateDownloadSpaceCheck(S, H, "A", "B", "C", machine));
        for (const QString& name : c.need.keys()) {
            // A copy, so that the other volumes keep exactly what they need and just this one may
            // be named.
            Machine short1 = machine;
            short1.free[name] -= 1;
            try {
                SelfUpdateDownloadSpaceCheck(S, H, "A", "B", "C", short1);
                ADD_FAILURE() << "passed with " << name.toStdString() << " one byte short";
            } catch (const insufficient_disk_space_error& e) {
                EXPECT_EQ(volumesNamed(e.message()), QList<QString>{name});
            }
        }
        for (const QString& name : c.need.keys())
            machine.free[name] -= 1;
        try {
            SelfUpdateDownloadSpaceCheck(S, H, "A", "B", "C", machine);
            ADD_FAILURE() << "passed with every volume short";
        } catch (const insufficient_disk_space_error& e) {
            EXPECT_EQ(volumesNamed(e.message()), c.order) << e.message().toStdString();
        }
    }
}

TEST(SelfUpdateSpace, TheMessageWritesNeededAndAvailableForPeople)
{
    Machine machine;
    machine.volumeOfFolder = {{"A", "Data"}, {"B", "Data"}, {"C", "Data"}};
    machine.free = {{"Data", 3 * 1024 * 1024}};
    try {
        SelfUpdateDownloadSpaceCheck(S, H, "A", "B", "C", machine);
        ADD_FAILURE();
    } catch (const insufficient_disk_space_error& e) {
        EXPECT_EQ(e.message(), "Not enough space on volume Data, 260" + nbsp + "MB needed, but only 3" + nbsp + "MB available.");
    }
    // A negative count from the system is no room at all.
    QList<VolumeShortfall> shortfalls;
    // 0 bytes are available and 1 is needed, so an entry is added.
    appendShortfall(shortfalls, volumeNamed("Data", -5), 1);
    // One byte free for one byte needed is no shortfall, so the list stays at one entry.
    appendShortfall(shortfalls, volumeNamed("Other", 1), 1);
    ASSERT_EQ(shortfalls.size(), 1);
    EXPECT_EQ(shortfalls[0].available, 0);
    EXPECT_EQ(shortfalls[0].needed, 1);
    // Without a shortfall there is nothing to say, so an empty list is refused instead of giving
    // an empty text.
    EXPECT_THROW(insufficientSpaceMessage({}), std::invalid_argument);
}

TEST(SelfUpdateSpace, SizesOfZeroAndUnreadableVolumesAreRefusedFirst)
{
    Machine machine;
    machine.volumeOfFolder = {{"A", "D"}, {"B", "T"}, {"C", "X"}};
    machine.free = {{"D", 0}, {"T", 0}, {"X", 0}};
    // Turns the outcome into a word or the error's text. The shortfall handler stands first, so a
    // lack of space always reads "short", whatever its message.
    auto failure = [](const std::function<void()>& check) -> std::string {
        try {
            check();
        } catch (const insufficient_disk_space_error&) {
            return "short";
        } catch (const std::exception& e) {
            return e.what();
        }
        return "passed";
    };
    // No volume has a free byte here, yet the sizes are reported: they are checked before the
    // space, and the helper tool's before the installer's.
    EXPECT_EQ(failure([&] { SelfUpdateDownloadSpaceCheck(0, 0, "A", "B", "C", machine); }), "Helper tool has a size of 0 Bytes");
    EXPECT_EQ(failure([&] { SelfUpdateDownloadSpaceCheck(0, H, "A", "B", "C", machine); }), "Installer has a size of 0 Bytes");
    for (const char* volume : {"D", "T", "X"}) {
        // The other two volumes are full, but the unreadable one wins over the shortfall wherever
        // it is.
        machine.invalid = volume;
        EXPECT_EQ(failure([&] { SelfUpdateDownloadSpaceCheck(S, H, "A", "B", "C", machine); }), "StorageInfo invalid") << volume;
    }
    machine.invalid.clear();
    EXPECT_EQ(failure([&] { SelfUpdateDownloadSpaceCheck(S, H, "A", "B", "C", machine); }), "short");

    // The installation's rule: one and a half installers on the program's volume.
    Machine program;
    program.volumeOfFolder = {{"C", "X"}};
    const struct {
        qint64 installer, free;
        // 200 MiB need 300 MiB: 290 are too few and exactly 300 are enough. A size of 0 is refused
        // even with room to spare.
        std::string outcome;
    } rows[] = {{200 * MiB, 290 * MiB, "short"}, {200 * MiB, 300 * MiB, "passed"}, {0, 300 * MiB, "Installer has a size of 0 Bytes"}};
    for (const auto& row : rows) {
        program.free = {{"X", row.free}};
        EXPECT_EQ(failure([&] { SelfUpdateSpaceCheck(row.installer, "C", program); }), row.outcome);
    }
    program.invalid = "X";
    EXPECT_EQ(failure([&] { SelfUpdateSpaceCheck(S, "C", program); }), "StorageInfo invalid");
}

TEST(DataSize, StepsOf1024WithoutDecimals)
{
    // The unit changes at exactly 1024 of the smaller one, and 1025 bytes still read "1 kB".
    // INT64_MAX, one byte below 8 EB, is shown as 8 EB, and a negative count keeps its sign.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1 kB"},
        {1025, "1 kB"},
        {1024 * 1023, "1023 kB"},
        {10 * 1024 * 1024, "10 MB"},
        {qint64(1) << 30, "1 GB"},
        {qint64(3) << 40, "3 TB"},
        {qint64(1) << 50, "1 PB"},
        {qint64(1) << 60, "1 EB"},
        {INT64_MAX, "8 EB"},
        {-5, "-5 Bytes"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatDataSize(bytes), QString(text).replace(' ', nbsp)) << bytes;
}

TEST(DirectorySize, AddsEverythingBelowAFolderWithoutFollowingLinks)
{
    QTemporaryDir root(QDir(QString::fromLocal8Bit(std::getenv("ZEL_SYSTEM_ROOT"))).filePath("sizes-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    auto put = [&](const QString& name, int bytes) {
        // Opening a file for writing does not create its folders, so they are made first.
        QDir(root.path()).mkpath(QFileInfo(root.filePath(name)).path());
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    };
    put("tool/Upshift", 1000);
    put("tool/lib/.hidden", 20);
    put("tool/lib/deep/x", 3);
    put("elsewhere/big", 5000);
    // The link lies inside the measured folder and leads to 5000 bytes outside it, which would
    // show in the sum if it were followed.
    ASSERT_TRUE(QFile::link(root.filePath("elsewhere"), root.filePath("tool/link")));
    // 1000 + 20 + 3 = 1023: the hidden file and the deeper folder count, the link adds nothing.
    EXPECT_EQ(directorySize(root.filePath("tool")), 1023);
    EXPECT_EQ(directorySize(root.filePath("tool/Upshift")), 1000);
    // A missing path must throw, as a size of 0 would look like an empty folder.
    EXPECT_THROW(directorySize(root.filePath("missing")), std::runtime_error);
}
