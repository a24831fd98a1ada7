/*
 * Fetches the installer of a client update and announces it only after its size and SHA-256 match
 * the metalink. start() launches run() on a thread of its own, which gets the metalink, checks it
 * and the disk space, and starts the engine's download. The engine reports back through
 * onOperationEvent(), which launches finish() to check the file. setUpdate() must come before
 * start(), which copies the record. m_mutex guards the record, the digest and the error text;
 * m_taskMutex guards the task thread and the closing flag.
 */
#include "RealSelfUpdateDownload.h"

#include "DownloadEventLogger.h"
#include "PAL.h"
#include "SelfUpdateFolders.h"
#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "DefaultLocations.h"
#include "AccountLoggingCategories.h"

#include <engine/NotificationData.h>
#include <engine/ProgressData.h>
#include <gp/Path.h>
#include <gp/StreamDigest.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <exception>

namespace zel::cloud::client {

namespace {

// start() logs the first two back to back; later finish() logs the third or fail() the fourth.
constexpr std::int32_t kEventEnqueued = 1;
constexpr std::int32_t kEventStarted = 2;
constexpr std::int32_t kEventFinished = 3;
constexpr std::int32_t kEventFailed = 4;

QString withForwardSlashes(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The size and SHA-256 the metalink gives for its (first) file; an empty digest when it has none.
struct Described {
    std::uint64_t size = 0;
    bool hasSize = false;
    std::string sha256;
};

// Reads on only to the end of the first file element, so later files cannot overwrite its values.
// A size that is not a number leaves hasSize false. The digest is put in lower case, whatever case
// the metalink uses.
Described describedFile(const std::string& document)
{
    Described described;
    QXmlStreamReader reader(QByteArray::fromStdString(document));
    bool inFile = false;
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String("file"))
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("file")) {
            inFile = true;
        } else if (inFile && reader.name() == QLatin1String("size")) {
            bool ok = false;
            described.size = reader.readElementText().trimmed().toULongLong(&ok);
            described.hasSize = ok;
        } else if (inFile && reader.name() == QLatin1String("hash")
            && reader.attributes().value(QLatin1String("type")).compare(QLatin1String("sha-256"), Qt::CaseInsensitive) == 0) {
            described.sha256 = reader.readElementText().trimmed().toLower().toStdString();
        }
    }
    // A document that breaks off or is malformed within the part read counts as describing
    // nothing, even if a size or digest was already found.
    if (reader.hasError())
        return {};
    return described;
}

// Strips a three-part version at the end together with the blanks before it: "Name 1.2.3" becomes
// "Name", while "Name 1.2" stays whole.
QString titleWithoutVersion(const std::string& title)
{
    static const QRegularExpression trailingVersion(QStringLiteral("\\s*\\d+\\.\\d+\\.\\d+$"));
    return QString::fromStdString(title).remove(trailingVersion);
}

// Measures the Upshift folder inside the program folder. A missing folder, or one whose size
// cannot be determined, counts as 0 bytes in the later space check.
std::int64_t helperSizeBeside(const QString& programFolder)
{
    const QString folder = QDir(programFolder).filePath(QStringLiteral("Upshift"));
    if (!QFileInfo(folder).isDir())
        return 0;
    try {
        return directorySize(folder);
    } catch (const std::runtime_error&) {
        return 0;
    }
}

QString programFolderOr(const QString& programFolder)
{
    return programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
}

} // namespace

RealSelfUpdateDownload::RealSelfUpdateDownload(
    VelmoApi& velmoApi, PAL& pal, DownloadEventLogger& logger, const QString& programFolder, VolumeOf volumeOf)
    : m_velmoApi(velmoApi)
    , m_pal(pal)
    , m_logger(logger)
    , m_helperSize(helperSizeBeside(programFolderOr(programFolder)))
    , m_temporaryFolder(selfUpdateTemporaryFolder())
    , m_installFolder(QDir(programFolderOr(programFolder)).absolutePath())
    , m_volumeOf(std::move(volumeOf))
{
}

RealSelfUpdateDownload::~RealSelfUpdateDownload()
{
    // No thread of ours may outlive the object, and no engine event may reach it half destroyed:
    // first no new task, then the running one ends (a start body starts no engine download once
    // closing), then the engine forgets the listener.
    std::thread last;
    {
        // The thread is moved out under the lock but joined after it is released: run() takes the
        // same mutex to look at m_closing, and a join under the lock could wait for it forever.
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_closing = true;
        last = std::move(m_task);
    }
    if (last.joinable())
        last.join();
    m_pal.unregisterOperationListener(this);
}

// Runs the task on a new thread once the previous one has ended, and gives false without running
// it when the object is closing. The caller may therefore block for as long as the previous task
// still takes.
bool RealSelfUpdateDownload::launch(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    if (m_closing)
        return false;
    // Assigning to a std::thread that is still joinable terminates the process, so the old one
    // must be joined or detached first. A thread cannot join itself, hence the comparison of ids.
    if (m_task.joinable()) {
        if (m_task.get_id() == std::this_thread::get_id())
            m_task.detach(); // an engine that reports from inside its start call
        else
            m_task.join();
    }
    m_task = std::thread(std::move(task));
    return true;
}

void RealSelfUpdateDownload::setUpdate(const ProductDownloadInfo& update)
{
    QMutexLocker lock(&m_mutex);
    m_update = update;
    // The logger gets the version as a separate value, so it is taken off the title.
    m_logger.setAttributes(titleWithoutVersion(update.title), QString::fromStdString(update.version.toString(3)),
        update.fileSize, update.type, 1, 1);
}

SelfUpdateDownload::Status RealSelfUpdateDownload::status() const
{
    return static_cast<Status>(m_status.load());
}

float RealSelfUpdateDownload::progress() const
{
    return m_progress.load();
}

QString RealSelfUpdateDownload::errorMessage() const
{
    QMutexLocker lock(&m_mutex);
    return m_errorMessage;
}

void RealSelfUpdateDownload::start()
{
    // The exchange lets one caller through while a download is under way; after a failure or a
    // success, start() may be called again.
    if (m_status.exchange(Downloading) == Downloading)
        return;
    m_logger.logEvent(kEventEnqueued, QString());
    m_logger.logEvent(kEventStarted, QString());
    emit statusChanged(Downloading);
    ProductDownloadInfo update;
    {
        QMutexLocker lock(&m_mutex);
        update = m_update;
    }
    // The service may take its time with the metalink: the worker thread must not wait for it.
    launch([this, update] { run(update); });
}

// Goes from the metalink to the engine's start call; each failure on the way ends in fail().
// Returning after a successful start does not mean the download is done, as its result arrives in
// onOperationEvent().
void RealSelfUpdateDownload::run(ProductDownloadInfo update)
{
    const QString url = QString::fromStdString(update.url);
    qCDebug(logSelfUpdate) << "Self update: retrieving metalink" << url;
    const MetalinkFileResult result = m_velmoApi.impl().downloadMetalinkFile(update.url);
    if (result.metalink.empty()) {
        qCDebug(logSelfUpdate) << "Self Update failed: could not get metalink from API"
                               << QString::fromStdString(result.errorMessage);
        return fail(QString(), QStringLiteral("API: could not get metalink file"));
    }
    // Nothing unchecked reaches the updater: the engine's download must be the announced file.
    const Described described = describedFile(result.metalink);
    // A SHA-256 digest has 256 bits, and at 4 bits per hexadecimal digit that makes 64 characters.
    // A metalink without a digest gives length 0 and is refused here.
    if (!described.hasSize || described.size != update.fileSize || described.sha256.size() != 64) {
        const QString reason = QStringLiteral("Metalink does not describe the announced installer");
        qCDebug(logSelfUpdate) << "Self update failed" << reason;
        return fail(QString(), reason);
    }
    {
        // Stored before the engine starts, since the finished event that reads the digest may
        // arrive before the start call returns.
        QMutexLocker lock(&m_mutex);
        m_expectedDigest = described.sha256;
    }

    const QString folder = downloadFolder();
    try {
        // The check is done by constructing the object, which throws when space is short; nothing
        // of it is kept.
        SelfUpdateDownloadSpaceCheck(update.fileSize, static_cast<std::uint64_t>(m_helperSize), folder,
            m_temporaryFolder, m_installFolder, m_volumeOf);
    } catch (const insufficient_disk_space_error& e) {
        qCDebug(logSelfUpdate) << "Self update failed: insufficient diskspace" << e.message();
        return fail(e.message(), QStringLiteral("Insufficient diskspace"));
    } catch (const std::exception& e) {
        qCDebug(logSelfUpdate) << "Self update failed" << e.what();
        return fail(QString(), QString::fromStdString(e.what()));
    }

    {
        // The lock ends with this block, before the engine is called. An engine that reports the
        // end from inside its start call gets to launch(), which takes this mutex again, and a
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_taskMutex);
        if (m_closing)
            return;
    }
    std::uint32_t operationId = 0;
    const eError code = m_pal.startMetalinkDownload(this, operationId, result.metalink);
    if (code != ZEL::PA::ERROR_NO_ERROR) {
        const QString text = QStringLiteral("PAL: could not start metalink download - %1").arg(int(code));
        qCDebug(logSelfUpdate) << "Self update failed" << text;
        return fail(QString(), text);
    }
}

// Finds the folder for the space check. The engine's own folder is used if it maps to an existing
// directory on the host; an empty, unmapped or missing one gives way to the default download
// location.
QString RealSelfUpdateDownload::downloadFolder()
{
    std::string engineFolder;
    m_pal.getDownloadDir(engineFolder);
    const QString folder = withForwardSlashes(engineFolder);
    qCDebug(logSelfUpdate) << "Self update download dir" << folder;
    const QString host = hostPathOf(folder);
    if (!folder.isEmpty() && !host.isEmpty() && QFileInfo(host).isDir())
        return host;
    const QString fallback = defaultDownloadLocation().toLocalFile();
    qCDebug(logSelfUpdate) << "Self update falling back to download dir" << fallback;
    return fallback;
}

void RealSelfUpdateDownload::onOperationEvent(
    const ZEL::PA::tOperationStatus& status, ZEL::PA::eError error, const ZEL::PA::OperationData& data)
{
    // Events that arrive after the download has failed or succeeded are dropped, so a late one
    // cannot change the outcome.
    if (m_status.load() != Downloading)
        return;
    if (status.message == ZEL::PA::MessageProgress) {
        const auto* progress = data.get<tProgressData>();
        // Other phases leave the progress alone, and a total of 0 is skipped to avoid dividing by
        // it. In phase 2, 25 done of 100 gives 0.25.
        if (progress && progress->phase == 2 && progress->total > 0)
            setProgress(static_cast<float>(progress->done) / static_cast<float>(progress->total));
        return;
    }
    if (status.message != ZEL::PA::MessageFinished)
        return;
    if (error != ZEL::PA::ERROR_NO_ERROR) {
        setProgress(0.0f);
        const QString text = QStringLiteral("PAL: download finished with error - %1").arg(int(error));
        qCDebug(logSelfUpdate) << "Self update failed" << text;
        return fail(QString(), text);
    }
    // Without completion data the path stays empty, which finish() treats as a mismatch.
    const auto* completed = data.get<ZEL::PA::tDownloadCompletedData>();
    const QString path = completed ? withForwardSlashes(completed->path.fullText) : QString();
    ProductDownloadInfo update;
    std::string expected;
    {
        QMutexLocker lock(&m_mutex);
        update = m_update;
        expected = m_expectedDigest;
    }
    // Hashing a large file must not hold up the engine's other events.
    launch([this, path, update, expected] { finish(path, update, expected); });
}

void RealSelfUpdateDownload::finish(const QString& platformPath, ProductDownloadInfo update, std::string expectedDigest)
{
    // The status is still Downloading while the file is hashed, so start() does nothing until the
    // check has decided.
    if (platformPath.isEmpty()
        || !ZEL::GP::fileMatchesSizeAndSha256(ZEL::GP::Path(platformPath.toStdString()), update.fileSize, expectedDigest)) {
        setProgress(0.0f);
        const QString reason = QStringLiteral("Downloaded installer does not match its metalink");
        qCDebug(logSelfUpdate) << "Self update failed" << reason << platformPath;
        return fail(QString(), reason);
    }
    setProgress(1.0f);
    qCDebug(logSelfUpdate) << "Self update download successful" << platformPath;
    // The status is stored before the signals, so a slot that asks status() already reads
    // Succeeded.
    m_status.store(Succeeded);
    m_logger.logEvent(kEventFinished, QString());
    emit statusChanged(Succeeded);
    emit succeeded(platformPath, QString::fromStdString(update.version.toString(4)));
}

// Ends the attempt with two texts: reason goes to the event log, shown goes to the user. Only the
// lack of disk space passes a text to show; the other failures pass an empty one, which also
// replaces the message of an earlier attempt.
void RealSelfUpdateDownload::fail(const QString& shown, const QString& reason)
{
    m_logger.logEvent(kEventFailed, reason);
    {
        // Released before the signals are emitted, because a directly connected slot that calls
        // errorMessage() locks the same mutex.
        QMutexLocker lock(&m_mutex);
        m_errorMessage = shown;
    }
    m_status.store(Failed);
    emit statusChanged(Failed);
    emit errorMessageChanged(shown);
    emit failed(shown);
}

void RealSelfUpdateDownload::setProgress(float progress)
{
    // The same value twice in a row sends one signal.
    if (m_progress.exchange(progress) != progress)
        emit progressChanged(progress);
}

} // namespace zel::cloud::client
