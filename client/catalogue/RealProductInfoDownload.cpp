/*
 * Runs one download cycle at a time and plans the next. start() sends the request with the kept
 * entity tag, the service's signal brings the result to onResult(), which copies a new file into
 * both data folders, and finish() sets the timer that calls start() again. A status of 0 means a
 * new file, 1 an unchanged one, and other values a failure.
 */
#include "RealProductInfoDownload.h"

#include "VelmoApiImpl.h"
#include "CatalogueLoggingCategories.h"

#include "oslayer/HostPath.h"

#include <QDebug>
#include <QSettings>

namespace zel::cloud::client {

namespace {

// Adds a slash only where the folder lacks one: "/data" and "/data/" both give
// "/data/ProductHints.xml". An empty folder would give a path at the root, so the data folders are
// tested for emptiness first.
QString inFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

RealProductInfoDownload::RealProductInfoDownload(VelmoApi& api, QSettings& settings, const QString& workingDirectory,
    int refreshInterval, int retryInterval, const QString& sharedDataDirectory, const QString& userDataDirectory,
    FileTest fileExists, FileRemoval removeFile, FileCopy copyFile, PathCreation makePath)
    : m_api(api)
    , m_settings(settings)
    , m_workingDirectory(workingDirectory)
    , m_refreshInterval(refreshInterval)
    , m_retryInterval(retryInterval)
    , m_sharedDataDirectory(sharedDataDirectory)
    , m_userDataDirectory(userDataDirectory)
    , m_fileExists(std::move(fileExists))
    , m_removeFile(std::move(removeFile))
    , m_copyFile(std::move(copyFile))
    , m_makePath(std::move(makePath))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RealProductInfoDownload::start);
    connect(&api, &VelmoApi::productInfoDownloadResult, this, &RealProductInfoDownload::onResult);
}

void RealProductInfoDownload::start()
{
    // The flag stays set until finish(), so a call in between is dropped, not queued.
    if (m_running)
        return;
    m_running = true;
    m_timer.stop();
    const QString name = QString::fromLatin1(fileName);
    // Without the installed copy the kept tag would only bring a "not modified" and no file.
    QString eTag = m_settings.value(QString::fromLatin1(settingsKey)).toString();
    if (m_userDataDirectory.isEmpty() || !m_fileExists(inFolder(m_userDataDirectory, name)))
        eTag.clear();
    qCDebug(logProductInfoDownload) << "Downloading product info";
    // The service client takes the platform's form of the path.
    const QString target = QString::fromStdString(zel::os::fromHostPath(inFolder(m_workingDirectory, name).toStdString()));
    m_api.impl().startProductInfoDownload(target, eTag);
}

void RealProductInfoDownload::onResult(const VelmoApi::DownloadResult& result)
{
    // A result that arrives while this object has no request out is ignored.
    if (!m_running)
        return;
    if (result.status == 1) {
        qCDebug(logProductInfoDownload) << "Product info is up to date";
        finish(Unchanged, m_refreshInterval);
        return;
    }
    if (result.status != 0) {
        qCWarning(logProductInfoDownload) << "Product info download failed";
        finish(Failed, m_retryInterval);
        return;
    }
    const auto host = zel::os::toHostPath(result.filePath.toStdString());
    const QString downloaded = host ? QString::fromStdString(*host) : QString();
    // A path that cannot be converted to the host form counts as a failed installation.
    bool installed = !downloaded.isEmpty();
    // The user's folder comes first, and after one failed copy the next folder is not tried.
    for (const QString& folder : {m_userDataDirectory, m_sharedDataDirectory})
        installed = installed && install(downloaded, folder);
    // The working copy is removed whether or not the installation succeeded.
    if (!downloaded.isEmpty())
        m_removeFile(downloaded);
    if (!installed) {
        finish(Failed, m_retryInterval);
        return;
    }
    // Only a file that reached both folders may be named current next time.
    m_settings.setValue(QString::fromLatin1(settingsKey), result.eTag);
    qCDebug(logProductInfoDownload) << "New product info installed";
    finish(NewFile, m_refreshInterval);
}

bool RealProductInfoDownload::install(const QString& source, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (!m_fileExists(folder) && !m_makePath(folder)) {
        qCWarning(logProductInfoDownload).noquote() << "Could not create" << folder;
        return false;
    }
    const QString target = inFolder(folder, QString::fromLatin1(fileName));
    if (!m_copyFile(source, target)) {
        qCWarning(logProductInfoDownload).noquote() << "Could not copy the product info to" << target;
        return false;
    }
    return true;
}

void RealProductInfoDownload::finish(DownloadStatus status, int nextIn)
{
    // Flag and timer are set before the signal, so a slot that calls start() at once begins a new
    // run, which also stops this timer.
    m_running = false;
    m_timer.start(nextIn);
    emit downloadFinished(status);
}

} // namespace zel::cloud::client
