// The product-info download against the development service: a new file reaches both data
// folders, an unchanged one changes nothing, a failure is tried again after the retry interval.
#include "FacadeFixture.h"

#include "RealProductInfoDownload.h"
#include "startup/FileFunctions.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <cstdlib>

using namespace facadetest;
using client::ProductInfoDownload;
using client::RealProductInfoDownload;

namespace {

// The variable must be set by the time the fixture's path members are initialised, which happens
// before SetUp runs.
QString inRoot(const QString& name) { return QString::fromLocal8Bit(std::getenv("ZEL_SYSTEM_ROOT")) + "/" + name; }

// A file that cannot be opened gives a marker instead of empty bytes, so it differs from an empty
// file and is plain to see in a failed comparison.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Old contents are replaced, and a partial write counts as failure. The folder must exist already,
// as opening a file does not create it.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class ProductInfo : public FacadeFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up first. The work folder is then made before a download needs
        // it, and the settings live in a file under the same root.
        FacadeFixture::SetUp();
        QDir().mkpath(inRoot("work"));
        settings = std::make_unique<QSettings>(inRoot("settings.ini"), QSettings::IniFormat);
    }

    // The long default retry keeps an automatic attempt from mixing with the downloads that a test
    // starts by hand; only the retry test passes a short one.
    std::unique_ptr<RealProductInfoDownload> make(int retry = 30000, ProductInfoDownload::FileCopy copy = nullptr)
    {
        if (!copy)
            copy = [](const QString& from, const QString& to) { return client::copyOverwriting(from, to); };
        // The file operations are passed in as functions, which lets a test make one step fail
        // while the others work on real files. The download uses the fixture's settings by
        // reference, so they must outlive it.
        return std::make_unique<RealProductInfoDownload>(
            *api, *settings, inRoot("work"), 7200000, retry,
            inRoot("shared/Praxide/"), inRoot("user/Orvane/"), [](const QString& p) { return QFile::exists(p); },
            [](const QString& p) { return QFile::remove(p); }, copy, [](const QString& p) { return QDir().mkpath(p); });
    }

    // The status of the next finished download.
    ProductInfoDownload::DownloadStatus next(ProductInfoDownload& download)
    {
        // The spy is made after the start, which works because the result arrives while wait runs
        // the event loop. If the time runs out the list is empty, and Failed is returned instead
        // of reading a missing entry.
        QSignalSpy finished(&download, &ProductInfoDownload::downloadFinished);
        EXPECT_TRUE(finished.wait(10000));
        return finished.isEmpty() ? ProductInfoDownload::Failed
                                  : finished.at(0).at(0).value<ProductInfoDownload::DownloadStatus>();
    }

    std::unique_ptr<QSettings> settings;
    const QString served = inRoot("served-ProductHints.xml");
    const QString userCopy = inRoot("user/Orvane/ProductHints.xml");
    const QString sharedCopy = inRoot("shared/Praxide/ProductHints.xml");
};

// The same file is served throughout. What changes between the three starts is the stored tag and
// whether the user's copy exists, and these two decide between NewFile and Unchanged.
TEST_F(ProductInfo, ANewFileReachesBothFoldersAndAnUnchangedOneChangesNothing)
{
    ASSERT_TRUE(write(served, "<ProductHints/>"));
    auto download = make();
    download->start();
    ASSERT_EQ(next(*download), ProductInfoDownload::NewFile);
    EXPECT_EQ(read(userCopy), "<ProductHints/>");
    EXPECT_EQ(read(sharedCopy), "<ProductHints/>");
    EXPECT_FALSE(QFile::exists(inRoot("work/ProductHints.xml"))) << "the downloaded file is not left behind";
    // The tag is kept in the settings once the file is installed and goes with the next request.
    EXPECT_FALSE(settings->value("ProductHints").toString().isEmpty());

    // The copy is given other contents on purpose: if an unchanged answer wrote the file again,
    // this text would be lost.
    ASSERT_TRUE(write(userCopy, "<kept/>"));
    download->start();
    EXPECT_EQ(next(*download), ProductInfoDownload::Unchanged);
    EXPECT_EQ(read(userCopy), "<kept/>");

    // Without the installed copy the tag is not sent, so the file comes again.
    QFile::remove(userCopy);
    download->start();
    EXPECT_EQ(next(*download), ProductInfoDownload::NewFile);
    EXPECT_EQ(read(userCopy), "<ProductHints/>");
}

TEST_F(ProductInfo, AFailureIsTriedAgainAfterTheRetryInterval)
{
    QFile::remove(served); // the service answers 404
    // A short interval lets the second attempt come well within the time that next waits.
    auto download = make(200);
    download->start();
    ASSERT_EQ(next(*download), ProductInfoDownload::Failed);
    // The file has to be in place before the retry, which then finds it with no second call to
    // start.
    ASSERT_TRUE(write(served, "<ProductHints/>"));
    EXPECT_EQ(next(*download), ProductInfoDownload::NewFile) << "without a further start";
    EXPECT_EQ(read(sharedCopy), "<ProductHints/>");
}

TEST_F(ProductInfo, AFileThatCouldNotBeInstalledIsNotTakenAsCurrent)
{
    ASSERT_TRUE(write(served, "<ProductHints/>"));
    bool failShared = true;
    // The copy fails only for the shared folder. The flag is captured by reference, so clearing it
    // later repairs the same download object.
    auto download = make(30000, [&](const QString& from, const QString& to) {
        return !(failShared && to.contains("shared")) && client::copyOverwriting(from, to);
    });
    download->start();
    ASSERT_EQ(next(*download), ProductInfoDownload::Failed);
    // The tag must stay empty after a partly failed installation. Were it stored, the next request
    // could be answered with Unchanged and the shared copy would never arrive.
    EXPECT_TRUE(settings->value("ProductHints").toString().isEmpty());
    failShared = false;
    download->start();
    EXPECT_EQ(next(*download), ProductInfoDownload::NewFile);
    EXPECT_EQ(read(sharedCopy), "<ProductHints/>");
}

TEST(CopyOverwriting, ReplacesTheTargetWholeOrLeavesItAlone)
{
    const QString folder = inRoot("copy");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(write(folder + "/source", "new contents"));
    ASSERT_TRUE(write(folder + "/target", "old"));
    EXPECT_TRUE(client::copyOverwriting(folder + "/source", folder + "/target"));
    EXPECT_EQ(read(folder + "/target"), "new contents");
    // A missing source must be noticed before the target is touched, so the contents of the first
    // copy are still there.
    EXPECT_FALSE(client::copyOverwriting(folder + "/missing", folder + "/target"));
    EXPECT_EQ(read(folder + "/target"), "new contents");
    // Only source and target remain, so neither the successful nor the failed copy left a
    // temporary file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << QDir(folder).entryList(QDir::Files).join(",").toStdString();
}
