/*
 * Finds a library's descriptor file at the chosen path, lets the engine judge whether it belongs
 * to the product, and registers it through the engine. install() runs the check first and hands
 * the descriptor path found there to addProduct. Refusals before registration are only logged;
 * once an installation is announced, its success or failure is announced too.
 */
#include "RealContentInstallation.h"

#include "IEasyPAL.h"
#include "BaseLoggingCategories.h"
#include "oslayer/HostPath.h"
#include "LogModel.h"

#include <QDir>
#include <QFileInfo>

namespace zel::cloud::client {

namespace {

// Library descriptors, compared exactly with the file's extension.
bool isDescriptor(const QFileInfo& file)
{
    // A folder can carry such an extension too and must not be taken for a descriptor.
    if (!file.isFile())
        return false;
    // suffix() is the part after the last dot: "Piano.v2.zpl" gives "zpl" and counts, while
    // "Piano.ZPL" does not.
    const QString suffix = file.suffix();
    return suffix == QLatin1String("zelcnt") || suffix == QLatin1String("zpl") || suffix == QLatin1String("qwz");
}

} // namespace

RealContentInstallation::RealContentInstallation(IEasyPAL& easyPal, LogModel& logModel)
    : m_easyPal(easyPal)
    , m_logModel(logModel)
{
}

std::int32_t RealContentInstallation::validateLibraryPath(
    const commons::UPID& upid, const std::wstring& path, std::wstring& descriptorPath)
{
    const QFileInfo target(QString::fromStdWString(path));
    if (path.empty() || !target.exists())
        return NoLibrary;

    // Overwrites descriptorPath with each file it asks about, so on return it names the last one
    // asked. After Valid that is the matching descriptor, because the search stops there.
    const auto ask = [&](const QFileInfo& descriptor, std::int32_t& answer) {
        // The engine reads the descriptor by its platform path.
        descriptorPath = QString::fromStdString(os::fromHostPath(descriptor.absoluteFilePath().toStdString())).toStdWString();
        answer = NoLibrary;
        return m_easyPal.checkProductLocation(upid, QString::fromStdWString(descriptorPath).toStdString(), answer)
            == ZEL::PA::ERROR_NO_ERROR;
    };

    if (isDescriptor(target)) {
        std::int32_t answer = NoLibrary;
        // An engine that cannot answer has not recognised the descriptor.
        return ask(target, answer) ? answer : NoLibrary;
    }
    if (!target.isDir())
        return NoLibrary;

    // Tells a folder without descriptors from one whose descriptors do not fit. With two
    // descriptors and neither Valid the result is OtherProduct, even if the engine failed on both.
    bool seen = false;
    // Sorting by name makes the choice repeatable when several descriptors would fit: the first
    // valid one wins.
    const QFileInfoList entries = QDir(target.absoluteFilePath())
                                      .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (!isDescriptor(entry))
            continue;
        seen = true;
        std::int32_t answer = NoLibrary;
        if (ask(entry, answer) && answer == Valid)
            return Valid;
    }
    return seen ? OtherProduct : NoLibrary;
}

void RealContentInstallation::logFailure(const QString& description)
{
    m_logModel.log(LogMessage{ErrorWarningViewModel::Error, QStringLiteral("Installation failed"), description, Qt::RichText});
}

void RealContentInstallation::install(const commons::UPID& upid, ZEL::PA::SNPID snpid, const QString& path)
{
    std::wstring descriptor;
    const std::int32_t result = validateLibraryPath(upid, path.toStdWString(), descriptor);
    if (result != Valid && result != OtherProduct) {
        logFailure(QStringLiteral("Directory does not contain a valid library."));
        return;
    }
    std::string displayName;
    if (m_easyPal.getDisplayName(upid, displayName) != ZEL::PA::ERROR_NO_ERROR)
        displayName.clear();
    const QString name = QString::fromStdString(displayName);
    // A product without a name is refused with the same message as a wrong library, before any
    // signal is sent.
    if (name.isEmpty() || result == OtherProduct) {
        logFailure(QStringLiteral("The selected library could not be installed"));
        return;
    }

    InstallableArtifact artifact;
    artifact.upid = upid;
    artifact.name = name;
    artifact.type = 4;
    artifact.size = 0;
    artifact.isLocal = true;
    // The artifact keeps the path as it was passed in, while addProduct gets the descriptor's
    // platform path.
    artifact.installerPath = path;
    // From here on listeners get enqueued, started and then exactly one of succeeded or failed.
    emit enqueued(artifact);
    emit started(artifact);

    const eError code = m_easyPal.addProduct(snpid, QString::fromStdWString(descriptor).toStdString());
    if (code == ZEL::PA::ERROR_NO_ERROR) {
        qCDebug(logProductDownload).noquote() << "Content library registered:" << name;
        emit succeeded(artifact, false);
        return;
    }
    const QString description = code == ZEL::PA::ERROR_INVALID_ARGUMENT
        ? tr("%1 could not be installed, did you select the wrong library?").arg(name)
        : tr("%1 could not be installed (Error %2)").arg(name).arg(static_cast<int>(code));
    logFailure(description);
    emit failed(artifact, Error{QStringLiteral("Installation failed"), description, QString()}, false);
}

} // namespace zel::cloud::client
