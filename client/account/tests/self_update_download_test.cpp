/*
 * Drives RealSelfUpdateDownload against the fixture's service and an engine played by TestPal, and
 * checks what it signals, logs and shows. The fixture signs in, lets ApiSelfUpdateCheck find the
 * offered update and keeps it; makeDownload() then builds a download for it and turns its signals
 * into lines of one event list. The recording logger keeps a second list of what is reported to
 * the event log. The tests compare these lists with expected lines, where order counts as well as
 * text. Faults are planted in the service, the engine or the volume function before start() is
 * called.
 */
#include "TestPal.h"

#include "FacadeFixture.h"
#include "ServiceReplies.h"

#include "ApiSelfUpdateCheck.h"
#include "DownloadEventLogger.h"
#include "RealSelfUpdateDownload.h"
#include "DefaultLocations.h"
#include "devservice/FileServer.h"
#include "oslayer/HostPath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <chrono>
#include <cstdlib>
#include <mutex>

using namespace facadetest;
using client::RealSelfUpdateDownload;
using client::SelfUpdateDownload;

namespace {

const char* const kOwnUpid = "5d0c8a52-6f1e-4c1b-9a37-0b8e2f6d4c19";
const char* const kMetalinkPath = "/orvane/Orvane_1_9_2_Setup.meta4";

// Every report to the download event logger, in order.
class RecordingLogger : public client::DownloadEventLogger {
public:
    void setAttributes(const QString& name, const QString& version, quint64 size, qint32 installerType,
        qint32 installationType, qint32 source) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << QString("attributes %1 %2 %3 %4 %5 %6").arg(name, version).arg(size).arg(installerType).arg(installationType).arg(source);
    }
    void logEvent(qint32 code, const QString& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A report without text would leave a trailing blank, "1 ", so trimmed() makes it "1". A
        // failure with a reason keeps it, as in "4 Insufficient diskspace".
        m_events << QString("%1 %2").arg(code).arg(text).trimmed();
    }
    QStringList events() const
    {
        // Returns a copy taken under the lock, so the caller can go through it while further
        // reports arrive.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    // Mutable because events() is const and still has to lock.
    mutable std::mutex m_mutex;
    QStringList m_events;
};

QString hostOf(const char* windowsText)
{
    // windowsText must be a path toHostPath() can map, since the result is dereferenced directly.
    return QString::fromStdString(*zel::os::toHostPath(windowsText));
}

zel::devservice::Reply metalinkReply(const std::string& document)
{
    zel::devservice::Reply reply;
    reply.body.assign(document.begin(), document.end());
    reply.contentType = "application/metalink4+xml";
    return reply;
}

} // namespace

class SelfUpdateDownloadTest : public FacadeFixture {
protected:
    // The order matters: signIn() and findUpdate() work on what the base fixture sets up, and the
    // check asks the service through the api, so it comes after signing in.
    void SetUp() override
    {
        FacadeFixture::SetUp();
        qputenv("ZEL_CLIENT_SELF_UPDATE", "force");
        const QString root = QString::fromLocal8Bit(std::getenv("ZEL_SYSTEM_ROOT"));
        programFolder = QDir(root).filePath("program");
        QDir().mkpath(programFolder + "/Upshift");
        QFile helper(programFolder + "/Upshift/Upshift");
        ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
        helper.write(QByteArray(4096, 'u'));
        helper.close();
        // One folder under two names: the Windows path the engine reports, and the host path where
        // its file really lands. The folder must exist, because a missing one makes the download
        // fall back to another location.
        pal.downloadDir = "C:\\Downloads";
        pal.hostDownloadDir = hostOf("C:\\Downloads").toStdString();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(pal.hostDownloadDir)));
        signIn();
        update = findUpdate();
    }
    void TearDown() override
    {
        // The download was built on the base fixture's api, so it has to go before that fixture is
        // torn down.
        download.reset();
        qunsetenv("ZEL_CLIENT_SELF_UPDATE");
        FacadeFixture::TearDown();
    }

    // The update the service's data file offers, as the real check finds it.
    client::ProductDownloadInfo findUpdate()
    {
        client::ApiSelfUpdateCheck check(*api, zel::commons::UPID::fromString(kOwnUpid), {1, 9, 1, 0, false}, 1, {10, 0, 0, 0, false});
        // The spy must be connected before start(), or an early signal would be missed.
        QSignalSpy found(&check, &client::SelfUpdateCheck::updateFound);
        check.start();
        EXPECT_TRUE(waitFor([&] { return !found.isEmpty(); }));
        // If no update arrived, the expectation above has already failed the test; the default
        // value only avoids reading from an empty list.
        return found.isEmpty() ? client::ProductDownloadInfo() : found.at(0).at(0).value<client::ProductDownloadInfo>();
    }

    // Replaces any earlier download and starts an empty event list. The volume function can be
    // swapped to control how much free space the download sees; by default the real volumes are
    // asked.
    void makeDownload(client::VolumeOf volumeOf = client::RealStorageInformation::volumeOf)
    {
        download = std::make_unique<RealSelfUpdateDownload>(*api, pal, logger, programFolder, std::move(volumeOf));
        events.clear();
        // With the application object as context, a signal emitted on another thread is queued to
        // the application's thread. The event list is therefore changed on that thread only and
        // needs no lock.
        QObject::connect(download.get(), &SelfUpdateDownload::statusChanged, application.get(),
            [this](SelfUpdateDownload::Status status) { events << QString("status %1").arg(int(status)); });
        QObject::connect(download.get(), &SelfUpdateDownload::progressChanged, application.get(),
            [this](float progress) { events << QString("progress %1").arg(progress); });
        QObject::connect(download.get(), &SelfUpdateDownload::errorMessageChanged, application.get(),
            [this](const QString& text) { events << "errorMessage " + text; });
        QObject::connect(download.get(), &SelfUpdateDownload::succeeded, application.get(),
            [this](const QString& path, const QString& version) { events << "succeeded " + path + " " + version; });
        QObject::connect(download.get(), &SelfUpdateDownload::failed, application.get(),
            [this](const QString& text) { events << "failed " + text; });
        // Set after the connections, so that a signal caused by setting the update would be
        // recorded too.
        download->setUpdate(update);
    }

    // Starts the download and waits until it has failed or succeeded.
    void runDownload()
    {
        download->start();
        EXPECT_TRUE(waitFor([&] {
            return download->status() == SelfUpdateDownload::Failed || download->status() == SelfUpdateDownload::Succeeded;
        }));
        // The status can change before queued signals have been delivered, so the remaining events
        // are let in before a test looks at the list.
        settle();
        QCoreApplication::processEvents();
    }

    QString programFolder;
    TestPal pal;
    RecordingLogger logger;
    client::ProductDownloadInfo update;
    std::unique_ptr<RealSelfUpdateDownload> download;
    QStringList events;
};

TEST_F(SelfUpdateDownloadTest, TheOfferedInstallerIsFetchedCheckedAndReportedWithItsPackageVersion)
{
    ASSERT_EQ(update.url, kMetalinkPath);
    makeDownload();
    runDownload();
    // Status 1 is downloading and 3 is succeeded. The path is the engine's Windows path with
    // forward slashes, not the host path, and the version has four parts where the logged
    // attributes say 1.9.2.
    EXPECT_EQ(events, (QStringList{"status 1", "progress 0.25", "progress 0.5", "progress 1", "status 3", "succeeded C:/Downloads/Orvane_1_9_2_Setup 1.9.2.0"}));
    EXPECT_EQ(logger.events(), (QStringList{"attributes Orvane 1.9.2 3145728 2 1 1", "1", "2", "3"}));
    EXPECT_EQ(pal.starts(), 1);
    EXPECT_NE(pal.lastMetalink().find("<hash type=\"sha-256\">"), std::string::npos);
    EXPECT_EQ(service->callCount(dev::endpoint::metalink), 1);
}

TEST_F(SelfUpdateDownloadTest, EveryFailureIsReportedWithItsReasonAndNothingUncheckedSucceeds)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString reason; // the logger's text of state 4
        int engineStarts; // downloads the engine was asked for
    };
    const std::string url = service->files().urlOf("orvane/Orvane_1_9_2_Setup");
    // Size and hash are passed as whole elements, so an empty string leaves the element out: the
    // row "no hash" produces a metalink with a size and an url only.
    auto document = [&](const std::string& size, const std::string& hash) {
        return "<?xml version=\"1.0\"?><metalink xmlns=\"urn:ietf:params:xml:ns:metalink\"><file name=\"Orvane_1_9_2_Setup\">"
            + size + hash + "<url>" + url + "</url></file></metalink>";
    };
    // 64 hex digits are the length of a SHA-256 value, so the row "another size" is well formed.
    // Its size, 3145729, is one byte more than the announced 3145728.
    const std::string hash = "<hash type=\"sha-256\">" + std::string(64, 'a') + "</hash>";
    const Case cases[] = {
        {"no metalink", [&] { service->control().setCannedReply(dev::endpoint::metalink, errorReply(404, "base-not_found", "The download", false)); },
            "API: could not get metalink file", 0},
        {"no hash", [&] { service->control().setCannedReply(dev::endpoint::metalink, metalinkReply(document("<size>3145728</size>", ""))); },
            "Metalink does not describe the announced installer", 0},
        {"another size", [&] { service->control().setCannedReply(dev::endpoint::metalink, metalinkReply(document("<size>3145729</size>", hash))); },
            "Metalink does not describe the announced installer", 0},
        {"a byte changed in flight", [&] { service->files().corruptByteAt(1000); }, "Downloaded installer does not match its metalink", 1},
        {"the engine's download fails", [&] { pal.endCode = static_cast<eError>(22); }, "PAL: download finished with error - 22", 1},
        {"the engine refuses", [&] { pal.startAnswer = static_cast<eError>(21); }, "PAL: could not start metalink download - 21", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Service and engine are shared by all rows, so the previous row's fault is taken back
        // before the next one is planted.
        service->control().clearCannedReply(dev::endpoint::metalink);
        service->files().corruptByteAt(std::nullopt);
        pal.endCode = ZEL::PA::ERROR_NO_ERROR;
        pal.startAnswer = ZEL::PA::ERROR_NO_ERROR;
        c.arrange();
        // The engine's count runs on over the rows, so only the difference belongs to this one.
        const int startsBefore = pal.starts();
        makeDownload();
        runDownload();
        // An engine that refused has no running download whose end could be awaited.
        if (c.engineStarts && pal.startAnswer == ZEL::PA::ERROR_NO_ERROR)
            pal.waitForEnd();
        settle();
        EXPECT_EQ(download->status(), SelfUpdateDownload::Failed);
        EXPECT_EQ(pal.starts() - startsBefore, c.engineStarts);
        EXPECT_EQ(events.filter("succeeded").size(), 0);
        // endsWith() compares the whole last entry, so the failure text must be empty. The user is
        // shown no reason here; the logger gets it.
        EXPECT_TRUE(events.endsWith("failed ")) << events.join(", ").toStdString();
        EXPECT_EQ(download->errorMessage(), "");
        EXPECT_EQ(logger.events().last(), "4 " + c.reason);
        download.reset();
    }
}

TEST_F(SelfUpdateDownloadTest, StartWhileDownloadingDoesNothingAndAMissingEngineFolderFallsBack)
{
    // This folder was not created, so the space rule has to turn to the default download location.
    pal.downloadDir = "C:\\Nowhere";
    QStringList asked;
    std::mutex askedMutex;
    makeDownload([&](const QString& folder) {
        std::lock_guard<std::mutex> lock(askedMutex);
        asked << folder;
        // Answers with the root volume whichever folder is asked about, so the answer does not
        // depend on that folder existing.
        return client::RealStorageInformation::volumeOf(QDir::rootPath());
    });
    // The engine's download still goes to its own folder; only the space rule looks elsewhere.
    pal.hostDownloadDir = hostOf("C:\\Downloads").toStdString();
    download->start();
    // The second call finds the status already at downloading and must not reach the engine or
    // signal again.
    download->start();
    EXPECT_TRUE(waitFor([&] { return download->status() != SelfUpdateDownload::Downloading; }));
    settle();
    EXPECT_EQ(pal.starts(), 1);
    EXPECT_EQ(events.count("status 1"), 1);
    std::lock_guard<std::mutex> lock(askedMutex);
    // The size is asserted first because the next line reads an element.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], client::defaultDownloadLocation().toLocalFile());
}

TEST_F(SelfUpdateDownloadTest, TheWorkerThreadStaysFreeWhileTheServiceHoldsTheMetalink)
{
    service->control().delayReplies(dev::endpoint::metalink, std::chrono::milliseconds(2000));
    QThread worker;
    worker.start();
    makeDownload();
    download->moveToThread(&worker);
    QElapsedTimer timer;
    timer.start();
    // The object lives on the worker now, so this call is queued and returns at once; start() runs
    // in the worker's event loop.
    QMetaObject::invokeMethod(download.get(), "start");
    bool answered = false;
    // This call is queued behind start() and blocks until it has run. If start() waited for the
    // metalink, the answer would take at least 2000 ms and break the limit of 1000 ms below.
    QMetaObject::invokeMethod(
        download.get(), [&] { answered = true; }, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(answered);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(waitFor([&] { return download->status() == SelfUpdateDownload::Succeeded; }));
    QThread* const mainThread = QThread::currentThread();
    // An object can only be pushed away from the thread it lives on, so the worker itself hands it
    // back. This must happen before quit(), while its event loop still runs.
    QMetaObject::invokeMethod(
        download.get(), [&] { download->moveToThread(mainThread); }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
}

TEST_F(SelfUpdateDownloadTest, TooLittleRoomFailsWithTheShortfallShownAndNoEngineDownload)
{
    // Each folder is reported on the same device with 1024 bytes free, far below the installer's
    // 3145728. The name comes from the last part of the path: a folder ending in "/Downloads"
    // becomes "Volume Downloads".
    makeDownload([](const QString& folder) {
        client::StorageInformation::Volume volume;
        volume.device = volume.rootPath = "one";
        volume.displayName = "Volume " + folder.section('/', -1);
        volume.bytesAvailable = 1024;
        volume.valid = true;
        return volume;
    });
    runDownload();
    EXPECT_EQ(pal.starts(), 0);
    EXPECT_TRUE(download->errorMessage().startsWith("Not enough space on volume ")) << download->errorMessage().toStdString();
    EXPECT_EQ(logger.events().last(), "4 Insufficient diskspace");
    // Unlike the failures in the table above, this one carries the text for the user in the signal
    // as well.
    EXPECT_EQ(events.last(), "failed " + download->errorMessage());
    // Destroying it ends its registration with the engine.
    RealSelfUpdateDownload* gone = download.get();
    download.reset();
    EXPECT_TRUE(pal.unregistered(gone));
}
