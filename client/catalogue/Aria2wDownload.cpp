/*
 * Downloads one file by running aria2c as a child process and returns how it ended. run() fetches
 * the metalink, accepts it only with one file and usable sources, writes a metalink of its own and
 * starts aria2c in a loop where the exit code decides between finishing, retrying and failing. The
 * bytes gather in a folder named by the SHA-256 under .partial in the target folder, which a pause
 * keeps and a cancel removes. pause() and cancel() may come from other threads and meet run() in
 * m_stop and m_child, both guarded by m_mutex.
 */
#include "Aria2wDownload.h"

#include "DataSize.h"
#include "IEasyPAL.h"
#include "RealStorageInformation.h"
#include "SelfUpdateSpace.h"
#include "VolumeShortfall.h"
#include "BaseLoggingCategories.h"
#include "VelmoApi.h"
#include "VelmoApiImpl.h"

#include <gp/StreamDigest.h>
#include <oslayer/HostPath.h>
#include <transfers/FileInfo.h>
#include <zelxml/Document.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QRegularExpression>

#include <algorithm>

namespace zel::cloud::client {

namespace {

const char* const kNoSource = "The download has no usable source.";
const char* const kNotAvailable = "The file is not available on the server.";
const char* const kDamaged = "The downloaded file is damaged (checksum mismatch).";
const char* const kEndedUnexpectedly = "The download program ended unexpectedly.";
const char* const kNotFound = "The download program aria2c was not found.";
const char* const kInvalid = "The download description is not valid.";

// Runs aria2c may be given again after these endings: connection lost on every try, time-outs,
// server errors (aria2c itself already retried within the run).
bool worthAnotherRun(int code)
{
    // run() limits how often these codes are tried again.
    return code == 1 || code == 2 || code == 6 || code == 19 || code == 22 || code == 29;
}

QString failedText(int code)
{
    return QStringLiteral("The download failed (aria2c error %1).").arg(code);
}

// A plain file name: no folder, drive, "..", control character or empty text.
bool isPlainName(const QString& name)
{
    // Only the whole name "." or ".." is refused here; "a..b.zip" passes, as dots inside a name do
    // not leave the folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// A source aria2c may get: http or https naming a file on a host.
bool isUsableSource(const std::string& text)
{
    // Strict parsing makes a malformed URL invalid instead of quietly correcting it. A path of
    // just "/" has length 1 and names no file.
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty() && url.path().length() > 1;
}

// The client's proxy for the child only: its environment is the one place aria2c reads it from
// that other local users cannot (a command line can be read by anyone).
std::vector<std::string> proxyEnvironment()
{
    QString proxy;
    const QNetworkProxy application = QNetworkProxy::applicationProxy();
    // Another type of proxy, or none, leaves the value empty.
    if (application.type() == QNetworkProxy::HttpProxy && !application.hostName().isEmpty()) {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(application.hostName());
        url.setPort(application.port());
        url.setUserName(application.user());
        url.setPassword(application.password());
        // Full encoding keeps special characters in the user name or password from being read as
        // part of the host: an "@" becomes %40.
        proxy = url.toString(QUrl::FullyEncoded);
    }
    const std::string value = proxy.toStdString();
    // Set even when empty, so that a proxy of our own environment never takes over.
    return {"http_proxy=" + value, "https_proxy=" + value, "all_proxy=" + value, "HTTP_PROXY=" + value,
        "HTTPS_PROXY=" + value, "ALL_PROXY=" + value};
}

// The shortfall sentence of the target's volume when the bytes still to come do not fit there;
// empty when they do. `always` gives the sentence even then (aria2c found the volume full).
QString shortfallText(const QString& hostFolder, quint64 remaining, bool always)
{
    const StorageInformation::Volume volume = RealStorageInformation::volumeOf(hostFolder);
    // Clamped because a plain cast of a larger value would turn negative, and appendShortfall()
    // would then find room on any volume.
    const qint64 needed = remaining > quint64(INT64_MAX) ? INT64_MAX : qint64(remaining);
    QList<VolumeShortfall> shortfalls;
    appendShortfall(shortfalls, volume, needed);
    // The volume's own numbers may say there is room, such as 120 free for 100 needed, although
    // aria2c ran out; the sentence is then made from them anyway.
    if (shortfalls.isEmpty() && always)
        shortfalls.append({volume.displayName, needed, std::max<qint64>(volume.bytesAvailable, 0)});
    return shortfalls.isEmpty() ? QString() : insufficientSpaceMessage(shortfalls);
}

QString defaultProgram()
{
    // An aria2c beside the application goes before the bare name.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/aria2c");
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral("aria2c");
}

} // namespace

// Nothing is fetched or started here; the source URL too is only asked for in run().
Aria2wDownload::Aria2wDownload(VelmoApi& api, IEasyPAL& easyPal, const commons::DownloadID& id,
    std::function<QUrl()> sourceUrl, const QString& targetFolder, const QString& name)
    : m_api(api)
    , m_easyPal(easyPal)
    , m_id(id)
    , m_sourceUrl(std::move(sourceUrl))
    , m_targetFolder(targetFolder)
    , m_name(name)
    , m_program(defaultProgram())
{
}

std::optional<Aria2wDownload::Progress> Aria2wDownload::parseProgressLine(const QString& line)
{
    // Matches plain byte counts only, which is why runAria2() turns human-readable sizes off.
    // "[#2089b0 400B/1000B(40%) CN:1 DL:115B]" gives done 400, total 1000 and 115 bytes per
    // second.
    static const QRegularExpression readout(
        QStringLiteral("^\\[#[0-9a-fA-F]+ ([0-9]+)B/([0-9]+)B(?:\\([0-9]+%\\))?(?: CN:[0-9]+)?(?: DL:([0-9]+)B)?"));
    const QRegularExpressionMatch match = readout.match(line.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    Progress progress;
    progress.done = match.captured(1).toULongLong();
    progress.total = match.captured(2).toULongLong();
    // Without a DL part the capture is empty and the speed becomes 0.
    progress.bytesPerSecond = match.captured(3).toULongLong();
    return progress;
}

QString Aria2wDownload::withoutQueries(const QString& line)
{
    // Cuts a URL from its first "?" or "#" up to the next space, so what a query carries stays out
    // of the log.
    static const QRegularExpression query(QStringLiteral("(https?://[^\\s?#]*)[?#][^\\s]*"),
        QRegularExpression::CaseInsensitiveOption);
    // A proxy's or server's credentials in a URL go as well.
    static const QRegularExpression credentials(QStringLiteral("(https?://)[^/\\s@]+@"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = line;
    return text.replace(query, QStringLiteral("\\1")).replace(credentials, QStringLiteral("\\1"));
}

Aria2wDownload::Outcome Aria2wDownload::fail(const QString& text, const QString& logText)
{
    // Only logText is logged; the outcome's error carries both texts.
    qCWarning(logProductDownload).noquote() << "download" << QString::fromStdString(m_id.toString()) << "failed:" << logText;
    Outcome outcome;
    outcome.result = Result::Failed;
    outcome.error = Error{text, logText, {}};
    return outcome;
}

Aria2wDownload::Stop Aria2wDownload::stopRequested() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

void Aria2wDownload::requestStop(Stop stop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The reverse is allowed: a cancel replaces an earlier pause. Nothing here sets m_stop back,
    // so a stopped object stays stopped.
    if (m_stop == Stop::Cancel)
        return; // a cancel is never turned back into a pause
    m_stop = stop;
    // The pointer is valid while the mutex is held, because runAria2() clears it under the same
    // mutex before the child object goes away.
    if (m_child)
        m_child->requestStop();
    // Wakes waitForRetry(), so a stop does not have to sit out the wait.
    m_stopped.notify_all();
}

void Aria2wDownload::pause()
{
    requestStop(Stop::Pause);
}

void Aria2wDownload::cancel()
{
    requestStop(Stop::Cancel);
}

bool Aria2wDownload::waitForRetry()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for gives the condition's value, so this is true when the full wait passed and false
    // when a stop came, even one from before the wait.
    return !m_stopped.wait_for(lock, m_retryWait, [this] { return m_stop != Stop::None; });
}

Aria2wDownload::Run Aria2wDownload::runAria2(const QString& metalinkFile, const QString& partialFolder,
    const Listener& listener)
{
    // Some options are relied on elsewhere. --no-conf keeps a user's own settings out,
    // --auto-file-renaming=false keeps the file under the name run() looks for, and the plain,
    // uncoloured readout each second is what parseProgressLine() reads. --continue with the
    // control file saved each second lets a later run resume. --stop-with-process ends the child
    // when this application is gone.
    zel::os::ChildStart start(m_program.toStdString(),
        {"--no-conf", "--metalink-file=" + metalinkFile.toStdString(), "--dir=" + partialFolder.toStdString(),
            "--continue=true", "--auto-file-renaming=false", "--allow-overwrite=false", "--check-integrity=true",
            "--auto-save-interval=1", "--summary-interval=1", "--human-readable=false", "--enable-color=false",
            "--console-log-level=warn", "--max-tries=5", "--retry-wait=" + std::to_string(m_programRetryWait),
            "--follow-metalink=false",
            "--stop-with-process=" + std::to_string(QCoreApplication::applicationPid())});
    start.environment = proxyEnvironment();
    start.captureOutput = true;
    Run run;
    zel::os::ChildProcess child = zel::os::ChildProcess::start(start);
    if (!child.started()) {
        run.outcome.startError = child.startError();
        return run;
    }
    run.started = true;
    {
        // Shares the lock with requestStop(): a stop either finds m_child set or is noticed here.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_child = &child;
        if (m_stop != Stop::None)
            child.requestStop(); // asked before the child was there
    }
    Progress last;
    // Reads on the caller's thread until the child has no more lines, so the listener is called
    // from the thread that called run().
    for (std::string text; child.readLine(text);) {
        const QString line = QString::fromStdString(text);
        if (const std::optional<Progress> progress = parseProgressLine(line)) {
            // Each readout comes twice per interval; only a change is news.
            if (!(*progress == last) && listener.progress)
                listener.progress(*progress);
            last = *progress;
        } else if (line.contains(QLatin1String("[ERROR]")) || line.contains(QLatin1String("Exception:"))) {
            qCWarning(logProductDownload).noquote() << withoutQueries(line);
        }
    }
    // Waits without the mutex, so pause() and cancel() can still reach the child meanwhile.
    run.outcome = child.wait();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Must happen before the return, which destroys the local child this points to.
    m_child = nullptr;
    return run;
}

Aria2wDownload::Outcome Aria2wDownload::run(const Listener& listener)
{
    // A folder without a host path becomes empty text and is refused. The name is checked here,
    // before it is joined to any path below.
    const QString targetHost = QString::fromStdString(zel::os::toHostPath(m_targetFolder.toStdString()).value_or(""));
    if (targetHost.isEmpty() || !isPlainName(m_name))
        return fail(QStringLiteral("The download folder cannot be used."), QStringLiteral("no usable target"));

    // 1. The service's description of the file.
    const QUrl source = m_sourceUrl();
    const MetalinkFileResult fetched = m_api.impl().downloadMetalinkFile(source.toString().toStdString());
    if (fetched.metalink.empty())
        return fail(QString::fromStdString(fetched.errorMessage), QStringLiteral("no metalink"));

    // 2. Exactly one file, by the rules the engine's downloads follow.
    std::vector<ZEL::PX3::FileInfo> files;
    {
        // The parsed document is needed only to fill the list, so it ends with this block and not
        // with the download.
        zelxml::Document document;
        xercesc::DOMElement* root = nullptr;
        if (!document.parse(fetched.metalink.data(), fetched.metalink.size()) || !document.element(root, -1)
            || root == nullptr || !ZEL::PX3::FileInfo::readMetalink(root, files))
            return fail(QString::fromLatin1(kInvalid), QStringLiteral("not a metalink"));
    }
    if (files.size() == 1) {
        auto& sources = files[0].sources;
        // Unusable sources are dropped rather than failing the download, as long as one is left.
        // This comes before validateList(), which thus judges only what aria2c would get.
        sources.erase(std::remove_if(sources.begin(), sources.end(),
                          [](const ZEL::PX3::FileInfo::Source& s) { return !isUsableSource(s.url); }),
            sources.end());
        if (sources.empty())
            return fail(QString::fromLatin1(kNoSource), QStringLiteral("no usable source"));
    }
    // An empty list or one with two files is refused as well.
    if (files.size() != 1 || !ZEL::PX3::FileInfo::validateList(files))
        return fail(QString::fromLatin1(kInvalid), QStringLiteral("invalid file list"));
    ZEL::PX3::FileInfo file = files[0];
    // The metalink's name is never a path of ours: the file gets the download's own name.
    file.name = m_name.toStdString();
    // The hash also names the partial folder, so a file with other content starts in a folder of
    // its own instead of continuing these bytes.
    const QString sha256 = QString::fromStdString(file.hashes.at("sha-256"));

    // 3. Already there and whole.
    const QString finalHost = targetHost + QLatin1Char('/') + m_name;
    // Prepared once and returned from two places: when the file is already there and after a
    // finished download. Its path is the platform form, while the Qt file calls use the host form.
    Outcome done;
    done.result = Result::Completed;
    done.path = QString::fromStdString(zel::os::fromHostPath(finalHost.toStdString()));
    done.sha256 = sha256;
    // A file of that name with another size or hash is not an error; the download goes on and
    // replaces it at the end.
    if (QFileInfo(finalHost).isFile()
        && ZEL::GP::fileMatchesSizeAndSha256(ZEL::GP::Path(done.path.toStdString()), file.size, sha256.toStdString()))
        return done;

    // 4. Room on the volume for what is still to come.
    const QString partialHost = targetHost + QStringLiteral("/.partial/") + sha256;
    // Reads the partial file's size anew at each call. Of 1000 bytes with 400 there, 600 remain; a
    // missing file counts as 0, and one of 1200 gives 0 instead of wrapping around.
    const auto remaining = [&] {
        const quint64 have = quint64(std::max<qint64>(QFileInfo(partialHost + QLatin1Char('/') + m_name).size(), 0));
        return file.size > have ? file.size - have : 0;
    };
    // Done before any folder is made, so a refusal here leaves nothing behind.
    if (const QString shortfall = shortfallText(targetHost, remaining(), false); !shortfall.isEmpty())
        return fail(shortfall, QStringLiteral("not enough space"));

    // 5. Our own metalink, owner-only.
    if (!QDir().mkpath(partialHost))
        return fail(QStringLiteral("The download folder cannot be used."), QStringLiteral("cannot make ") + partialHost);
    // The fallback lies beside the hash folder, not in it, because a restart from zero removes
    // that folder while the metalink is still needed.
    const QString metalinkFile = (m_workingFolder.isEmpty() ? targetHost + QStringLiteral("/.partial") : m_workingFolder) + QLatin1Char('/')
        + sha256 + QStringLiteral(".meta4");
    std::string ours;
    // Written from the filtered entry instead of the fetched text, so aria2c sees only the
    // accepted sources and our name.
    if (!ZEL::PX3::FileInfo::writeMetalink({file}, ours))
        return fail(QString::fromLatin1(kInvalid), QStringLiteral("cannot write the metalink"));
    {
        // The rights are narrowed while the file is still empty, before the source URLs go in. The
        // end of the block closes it, so its content is written out before aria2c reads it.
        QFile out(metalinkFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || out.write(ours.data(), qint64(ours.size())) != qint64(ours.size()))
            return fail(QStringLiteral("The download folder cannot be used."), QStringLiteral("cannot write ") + metalinkFile);
    }
    // Removes the metalink on each way out of the loop below.
    struct RemoveMetalink {
        QString path;
        ~RemoveMetalink() { QFile::remove(path); }
    } removeMetalink{metalinkFile};

    // 6. aria2c, again where the ending says another run may help.
    int problems = 0;
    bool restarted = false;
    for (;;) {
        // Looked at before each run: a stop that came during the steps above, or since the last
        // run, starts no child.
        if (stopRequested() == Stop::None) {
            const Run run = runAria2(metalinkFile, partialHost, listener);
            // A program that cannot be started is not tried again.
            if (!run.started)
                return fail(QString::fromLatin1(kNotFound), QStringLiteral("aria2c not started: ") + QString::number(run.outcome.startError));
            const zel::os::ChildOutcome& ended = run.outcome;
            // When a stop was asked for, the child's ending no longer matters: neither a signal
            // nor an exit code, even 0, is looked at.
            const Stop stop = stopRequested();
            if (stop == Stop::None && !ended.exited)
                return fail(QString::fromLatin1(kEndedUnexpectedly), QStringLiteral("aria2c ended by signal ") + QString::number(ended.signal));
            if (stop == Stop::None) {
                const int code = ended.exitCode;
                if (code == 0) {
                    // 8. Whole, checked by aria2c, and no control file left.
                    const QString fetchedHost = partialHost + QLatin1Char('/') + m_name;
                    // A control file still there means aria2c counts the download as unfinished,
                    // whatever its exit code.
                    if (QFileInfo::exists(fetchedHost + QStringLiteral(".aria2"))
                        || quint64(QFileInfo(fetchedHost).size()) != file.size)
                        return fail(failedText(code), QStringLiteral("aria2c ended with 0 but the file is not whole"));
                    // QFile::rename does not replace an existing file, so the old one has to go
                    // first.
                    QFile::remove(finalHost);
                    if (!QFile::rename(fetchedHost, finalHost))
                        return fail(QStringLiteral("The download folder cannot be used."), QStringLiteral("cannot move into ") + finalHost);
                    QDir(partialHost).removeRecursively();
                    return done;
                }
                if (code == 7) {
                    // Stopped by someone else (a terminal's Ctrl-C): a pause, bytes kept.
                    Outcome paused;
                    paused.result = Result::Paused;
                    return paused;
                }
                // Happens once only and does not count as a problem; a second 8 ends in the last
                // branch as a failure.
                if (code == 8 && !restarted) {
                    // The server cannot resume: once more from the start.
                    restarted = true;
                    // Takes the control file along with the bytes, so the next run has nothing to
                    // resume.
                    QDir(partialHost).removeRecursively();
                    QDir().mkpath(partialHost);
                    continue;
                }
                // Allows three further runs: with endings 1, 1, 1, 1 the first three each wait and
                // go again, and the fourth fails in the last branch.
                if (worthAnotherRun(code) && problems < 3) {
                    ++problems;
                    if (listener.problem)
                        listener.problem();
                    // When a stop ends the wait, control leaves this chain and reaches the stop
                    // handling below.
                    if (waitForRetry())
                        continue;
                } else if (code == 3 || code == 4 || code == 24) {
                    QDir(partialHost).removeRecursively(); // nothing of the file came
                    return fail(QString::fromLatin1(kNotAvailable), failedText(code));
                } else if (code == 9) {
                    // The partial bytes are kept, so a later start can go on once there is room.
                    return fail(shortfallText(targetHost, remaining(), true), failedText(code));
                } else if (code == 32) {
                    // Bytes that failed the checksum are of no use for resuming, so the next start
                    // begins at zero.
                    QDir(partialHost).removeRecursively();
                    return fail(QString::fromLatin1(kDamaged), failedText(code));
                } else {
                    // Also reached when the further runs are used up; the partial bytes stay for a
                    // later start.
                    return fail(failedText(code), failedText(code));
                }
            }
        }
        // 9. Stopped by us: aria2c saved its control file.
        Outcome stopped;
        // Asked again rather than taken from above, because a cancel may have followed the pause
        // in the meantime.
        if (stopRequested() == Stop::Cancel) {
            QDir(partialHost).removeRecursively();
            stopped.result = Result::Cancelled;
        } else {
            // The partial folder stays, and the next download of the same content finds it by its
            // hash.
            stopped.result = Result::Paused;
        }
        return stopped;
    }
}

} // namespace zel::cloud::client
