/*
 * Installs queued artifacts one after another on a pool thread and signals how each one ends.
 * enqueue fills m_queue and starts a run; the first run to find m_processing at 0 drains the
 * queue, and others leave at once. For each artifact install asks the optional check, lets
 * makeConfiguration build the record, passes it to runInstaller and turns the result or exception
 * into succeeded or failed. m_queueMutex guards the queue and m_processing, m_checkMutex the check
 * and m_runsMutex the futures. A derived class has to call waitForRuns in its destructor, because
 * runs call its runInstaller.
 */
#include "RealInstallerManager.h"

#include "IEasyPAL.h"
#include "IProductReinstallationModel.h"
#include "InstallerPaths.h"
#include "Configuration.h"
#include "DeploymentLoggingCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace zel::cloud::client {

namespace {

QString logName(const InstallableArtifact& artifact)
{
    // The two-argument form of arg replaces both markers in one pass, so a product name that
    // contains "%2" is not expanded again.
    return QStringLiteral("%1 (%2)").arg(artifact.name, QString::fromStdString(artifact.upid.toString()));
}

QString upidText(const InstallableArtifact& artifact) { return QString::fromStdString(artifact.upid.toString()); }

// Turns a configured location into the backslash form the installation record uses. After the
// conversion "D:/Apps" becomes "D:\Apps", and a bare "D:" becomes "D:\".
std::wstring locationText(const QUrl& location)
{
    QString text = installerWindowsText(location.toLocalFile());
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (text.endsWith(QLatin1Char(':')))
        text += QLatin1Char('\\'); // a drive's root, not its current folder
    return text.toStdWString();
}

// The engine's name becomes a folder below the user's location: it must stay one plain element.
bool isPlainFolderName(const std::string& name)
{
    // "." would name the location itself. Two dots are refused anywhere in the name, so "A..B"
    // fails as well as "..".
    if (name == "." || name.find("..") != std::string::npos)
        return false;
    for (const char c : name) {
        // The cast matters where char is signed: bytes of a UTF-8 name above 0x7f would be
        // negative there and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\' || c == '/' || c == ':')
            return false;
    }
    return true;
}

// Calls one of the engine's text queries through a member pointer and turns an error code into an
// exception. With code 5 the text reads "PAL error getProductName() 5"; install catches it as a
// std::runtime_error and reports the artifact as failed.
std::string engineText(eError (IEasyPAL::*query)(const zel::commons::UPID&, std::string&), IEasyPAL& pal,
    const zel::commons::UPID& upid, const char* failure)
{
    std::string text;
    const eError code = (pal.*query)(upid, text);
    if (code != 0)
        throw std::runtime_error(std::string(failure) + std::to_string(static_cast<int>(code)));
    return text;
}

// Used when the installer returns normally but reports no success. The installer's own messages go
// to the log, not into this error.
Error unknownInstallerError()
{
    return Error{QCoreApplication::translate("InstallerManager",
                     "An unkown error occurred while running the installer. Please restart Orvane and try again. If "
                     "the problem persists, please contact support."),
        QStringLiteral("Unknown error while running installer"), QString()};
}

// Maps an installer exception to the error that failed carries: first the text for the user, then
// the log text, then the detail.
Error installerExceptionError(const zel::installer::Exception& e)
{
    const QString message = QString::fromStdString(e.message());
    const QString detail = QString::fromStdString(e.detail);
    // Codes without a case of their own reach the default branch, which shows the installer's
    // message unchanged.
    switch (zel::installer::ErrorCode(e.code)) {
    case zel::installer::ErrorCode::UninstallFailed:
        return Error{QCoreApplication::translate("InstallerManager",
                         "<br/><br/>An error was encountered while trying to remove the previous installation. For "
                         "more information on how to resolve this issue please consult the <a href=\"%1\">knowledge "
                         "base</a>.")
                         .arg(QStringLiteral(ORVANE_UNINSTALL_ERROR_URL)),
            message, detail};
    case zel::installer::ErrorCode::UnzipFailed:
        return Error{message, message, QString()};
    default:
        return Error{message, message, detail};
    }
}

} // namespace

// An empty folder gives the name alone, without a leading separator. "D:\Apps" and "Synth" give
// "D:\Apps\Synth", while "D:\" and "Synth" give "D:\Synth". A bare "D:" would give "D:Synth",
// which is relative to the drive's current folder; locationText adds the root's backslash
// beforehand.
std::wstring appendPathElement(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty())
        return name;
    const wchar_t last = folder.back();
    if (last == L'\\' || last == L'/' || last == L':')
        return folder + name;
    return folder + L'\\' + name;
}

RealInstallerManagerBase::RealInstallerManagerBase(IEasyPAL& pal, Configuration& configuration,
    const QString& workingDirectory, IProductReinstallationModel& reinstallation, QObject* parent)
    : InstallerManager(parent)
    , m_pal(pal)
    , m_configuration(configuration)
    , m_reinstallation(reinstallation)
    , m_workingDirectory(workingDirectory)
{
}

// Comes too late for a run that still needs runInstaller, which is pure virtual here; the derived
// destructor has waited by then.
RealInstallerManagerBase::~RealInstallerManagerBase() { waitForRuns(); }

void RealInstallerManagerBase::waitForRuns()
{
    // A run checks no stop flag: waiting means waiting until the queue is empty.
    {
        std::lock_guard<std::mutex> lock(m_runsMutex);
        m_cancelOnWait = true;
        for (QFuture<void>& run : m_runs)
            run.waitForFinished();
    }
    std::lock_guard<std::mutex> lock(m_runsMutex);
    for (QFuture<void>& run : m_runs)
        run.waitForFinished();
    // With the list emptied, the base destructor's later call finds nothing to wait for.
    m_runs.clear();
}

// Gives 1 while a run is draining the queue and 0 otherwise.
int RealInstallerManagerBase::processingState() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_processing;
}

// May be called while runs are active: install takes its own copy for each artifact, so a new
// check applies from the next artifact that reads it.
void RealInstallerManagerBase::setInstallerCheck(InstallerCheck check)
{
    std::lock_guard<std::mutex> lock(m_checkMutex);
    m_check = std::move(check);
}

// Skips an artifact equal to one still waiting. One that is being installed has already left the
// queue, so it can be queued again. A run is started even when nothing was added; it then finds an
// empty queue or another active run and ends.
void RealInstallerManagerBase::enqueue(const QList<InstallableArtifact>& artifacts)
{
    for (const InstallableArtifact& artifact : artifacts) {
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (std::find(m_queue.begin(), m_queue.end(), artifact) != m_queue.end())
                continue;
        }
        qCDebug(logInstallation).noquote() << "Enqueuing installer for" << logName(artifact);
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(artifact);
        qCDebug(logInstallation) << "  enqueued";
        emit enqueued(artifact);
    }
    std::lock_guard<std::mutex> lock(m_runsMutex);
    // Finished runs are dropped so that a long session does not collect them.
    m_runs.remove_if([](const QFuture<void>& run) { return run.isFinished(); });
    // The future is kept so that waitForRuns can wait for the run, whose lambda uses this object.
    m_runs.push_back(QtConcurrent::run(QThreadPool::globalInstance(), [this] { processQueue(); }));
}

void RealInstallerManagerBase::processQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Nothing is lost by leaving: the active run looks at the queue again after each
        // installation and picks up what was added meanwhile.
        if (m_processing == 1)
            return;
        m_processing = 1;
    }
    // Collected over the whole drain: if two of three installations ask for a restart,
    // restartRequired is emitted once, after the last one.
    bool restartRequested = false;
    qCDebug(logInstallation) << "Processing installer queue";
    for (;;) {
        InstallableArtifact artifact;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            if (m_queue.empty()) {
                // The empty test and this reset share one lock. An artifact pushed before them is
                // seen by this loop; one pushed after them gets a run that finds 0 and takes over.
                // With two separate locks an artifact could stay in the queue with no run to
                // handle it.
                m_processing = 0;
                // Released before the signal, because a directly connected slot may call
                // processingState or enqueue, which lock the same non-recursive mutex.
                lock.unlock();
                if (restartRequested)
                    emit restartRequired();
                return;
            }
            artifact = m_queue.front();
            m_queue.pop_front();
        }
        // Runs without the queue lock, so enqueue and processingState do not block for the length
        // of an installation.
        install(artifact, restartRequested);
    }
}

bool RealInstallerManagerBase::reinstallFlag(const InstallableArtifact& artifact) const
{
    // Asked when the outcome is signalled, not when the artifact was queued.
    return m_reinstallation.isReinstall(artifact.upid);
}

void RealInstallerManagerBase::deleteInstaller(const InstallableArtifact& artifact) const
{
    // A local artifact keeps its file, whatever the outcome.
    if (artifact.isLocal)
        return;
    const QString file = installerHostPath(artifact.installerPath);
    const QString folder = QFileInfo(m_configuration.downloadLocation().toLocalFile()).canonicalFilePath();
    // The canonical path has links and ".." resolved and is empty when the file does not exist.
    // The separator added in the comparison below keeps a sibling out: "/x/Downloads2/a.iso"
    // starts with "/x/Downloads" but not with "/x/Downloads/".
    const QString canonical = QFileInfo(file).canonicalFilePath();
    // Only a file of our own download folder goes: the path comes from a record, not from the user.
    if (folder.isEmpty() || canonical.isEmpty() || !canonical.startsWith(folder + QLatin1Char('/')))
        return;
    QFile::remove(canonical);
}

// Emits started and then reports the outcome through succeeded or failed. restartRequested is only
// ever set to true here, so a request from an earlier artifact survives the later ones.
void RealInstallerManagerBase::install(const InstallableArtifact& artifact, bool& restartRequested)
{
    emit started(artifact);
    qCDebug(logInstallation).noquote() << "Attempting install:" << logName(artifact);
    bool success = false;
    Error error;
    try {
        // Copied under the lock and called outside it, so a slow check does not hold up
        // setInstallerCheck.
        InstallerCheck check;
        {
            std::lock_guard<std::mutex> lock(m_checkMutex);
            check = m_check;
        }
        if (check && !check(artifact)) {
            qCWarning(logInstallation).noquote() << "Installer verification failed for" << logName(artifact);
            // Removed before failed is emitted, so a slot that starts a new download does not have
            // its file deleted afterwards.
            deleteInstaller(artifact);
            emit failed(artifact,
                Error{QCoreApplication::translate("InstallerManager",
                          "The downloaded installer has changed since it was downloaded. Please download it again."),
                    QStringLiteral("Installer verification failed"), QString()},
                reinstallFlag(artifact));
            return;
        }
        // The record is built first: an engine error or an unusable name throws before any
        // installer is created.
        const zel::installer::InstallResult result = runInstaller(makeConfiguration(artifact));
        switch (result.restartState) {
        case 0:
            qCDebug(logInstallation) << "No restart required";
            success = true;
            break;
        case 1:
            qCDebug(logInstallation) << "Restart required";
            restartRequested = true;
            success = true;
            break;
        default:
            qCDebug(logInstallation) << "Unknown restart state" << result.restartState;
            break;
        }
        // Overrules the restart state: a result with restartState 0 and succeeded 0 ends as a
        // failure.
        if (result.succeeded == 0) {
            success = false;
            error = unknownInstallerError();
            for (const std::string& message : result.messages)
                qCCritical(logInstallation).noquote() << "No successful installation detected" << QString::fromStdString(message);
        }
    } catch (const zel::installer::Exception& e) {
        success = false;
        error = installerExceptionError(e);
        qCDebug(logInstallation).noquote() << "Caught installer exception:" << error.logText << QString::fromStdString(e.detail);
    } catch (const std::runtime_error& e) {
        // This handler has to stand before the one for std::exception, the base class, which would
        // otherwise catch these errors too and log them as unknown.
        success = false;
        error = Error{QString::fromStdString(e.what()), QString::fromStdString(e.what()), QString()};
        qCDebug(logInstallation).noquote() << "Could not create installer configuration from PAL:" << error.logText;
    } catch (const std::exception& e) {
        success = false;
        error = Error{QString::fromStdString(e.what()), QString::fromStdString(e.what()), QString()};
        qCDebug(logInstallation).noquote() << "Caught unknown exception invoking installer:" << error.logText;
    } catch (...) {
        // Nothing may leave the pool thread; the artifact ends like any other failure.
        success = false;
        error = Error{QStringLiteral("Unknown exception"), QStringLiteral("Unknown exception"), QString()};
        qCDebug(logInstallation).noquote() << "Caught unknown exception invoking installer:" << error.logText;
    }

    if (success) {
        qCDebug(logInstallation).noquote() << "Installation successful" << upidText(artifact);
        // Signalled before the download is deleted, so a directly connected slot still finds the
        // installer file.
        emit succeeded(artifact, reinstallFlag(artifact));
        if (m_configuration.deleteDownloads())
            deleteInstaller(artifact);
    } else {
        qCDebug(logInstallation).noquote() << "Installation failed" << upidText(artifact);
        emit failed(artifact, error, reinstallFlag(artifact));
    }
}

// Collects what one silent installation needs: paths, the engine's names and, depending on the
// type, the user's locations. Each obstacle is thrown as a std::runtime_error, so a returned
// record is complete.
zel::installer::InstallerConfiguration RealInstallerManagerBase::makeConfiguration(const InstallableArtifact& artifact)
{
    zel::installer::InstallerConfiguration configuration;
    configuration.silent = true;
    configuration.tempDirectory = installerWindowsText(m_workingDirectory).toStdWString();
    configuration.installerPath = installerWindowsText(artifact.installerPath).toStdWString();
    qCDebug(logInstallation).noquote() << "Installer path:" << QString::fromStdWString(configuration.installerPath);

    configuration.productName = engineText(&IEasyPAL::getProductName, m_pal, artifact.upid, "PAL error getProductName() ");
    configuration.internalName =
        engineText(&IEasyPAL::getInternalName, m_pal, artifact.upid, "PAL error getInternalName() ");
    std::string binary;
    // Called directly because getBinaryName takes a target as well and so does not fit
    // engineText's member pointer.
    if (const eError code = m_pal.getBinaryName(artifact.upid, 1, binary); code != 0)
        throw std::runtime_error("PAL error getBinaryName() " + std::to_string(static_cast<int>(code)));
    // A name that is nothing but a suffix holds no program name, so the record gets an empty one.
    configuration.executableName = binary == ".app" || binary == ".exe" ? std::string() : binary;

    switch (artifact.type) {
    case 1:
    case 3: {
        // Checked before the name is appended to the target directory, where a separator or ".."
        // would lead out of the user's location.
        if (!isPlainFolderName(configuration.productName))
            throw std::runtime_error("The product name cannot be used as a folder name: " + configuration.productName);
        // Has to run before the locations are read below, so that the record gets the values it
        // leaves behind.
        m_configuration.resetInvalidLocations();
        configuration.targetDirectory = locationText(m_configuration.appLocation());
        configuration.contentDirectory = locationText(m_configuration.contentLocation());
        configuration.components = {{2, {locationText(m_configuration.vstLocation()), true}},
            {3, {locationText(m_configuration.rtasLocation()), true}},
            {9, {locationText(m_configuration.vst64Location()), true}}};
        // Only the target directory gets a folder per product: "D:\Apps" becomes "D:\Apps\Synth",
        // while the content directory stays as configured. An empty name leaves the target at the
        // location itself.
        if (!configuration.productName.empty()) {
            configuration.targetDirectory = appendPathElement(
                configuration.targetDirectory, QString::fromStdString(configuration.productName).toStdWString());
        }
        break;
    }
    case 2:
        // This type takes no locations from the configuration; the installer uses its own.
        configuration.useInstallerDefaults = true;
        break;
    default:
        throw std::runtime_error("Unknown download type");
    }
    // The artifact is captured by copy because the record can outlive the caller's reference. The
    // manager is captured by pointer and has to exist for as long as the callback may be called.
    configuration.progress = [this, artifact](float value) { emit progress(artifact, value); };
    return configuration;
}

} // namespace zel::cloud::client
