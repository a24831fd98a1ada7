/*
 * Tells the engine where a product's folders are now, without moving any files itself.
 * relocateProduct checks and sets up to four folders of one product and ends with succeeded or
 * failed. relocateProducts handles the products whose content folder is broken: it looks below one
 * base folder for a subfolder named after each product and reports counts through
 * batchRelocationStateChanged. Its product list comes from onInstalledProductsChanged, which
 * therefore has to run first; m_mutex guards that list.
 */
#include "RealProductRelocationModel.h"

#include "IEasyPAL.h"
#include "DeploymentLoggingCategories.h"
#include "oslayer/HostPath.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

namespace zel::cloud::client {

namespace {

constexpr std::int32_t kStandalone = 1;
constexpr std::int32_t kVst = 2;
constexpr std::int32_t kVst64 = 4;
// A product type as getProductType reports it, not an install target like the three values above.
constexpr std::int32_t kPluginType = 8;

// Used for log lines only; a target without a name is printed as its number.
QString targetName(std::int32_t target)
{
    switch (target) {
    case kStandalone:
        return QStringLiteral("Standalone");
    case kVst:
        return QStringLiteral("VST");
    case kVst64:
        return QStringLiteral("VST64");
    default:
        return QString::number(target);
    }
}

QString upidText(const commons::UPID& upid) { return QString::fromStdString(upid.toString()); }

// The folder as the engine stores it: a platform path with backslash separators.
std::wstring enginePath(const QString& localPath)
{
    // cleanPath comes first and drops doubled and trailing separators, so "/x/Synth//" is stored
    // without them.
    return QString::fromStdString(os::fromHostPath(QDir::cleanPath(localPath).toStdString())).toStdWString();
}

// The folder's own name, also when the URL ends with a separator.
QString lastElement(const QUrl& folder)
{
    QString path = folder.toLocalFile();
    // QFileInfo gives an empty file name for "/x/Synth/", so the separator is cut off first to get
    // "Synth". The size test leaves the root "/" alone.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFileInfo(path).fileName();
}

// False for a plain file as well as for a missing path; a link to a folder counts as a folder.
bool folderExists(const QUrl& folder) { return QFileInfo(folder.toLocalFile()).isDir(); }

Error relocationError(const QString& message) { return Error{message, message, QString()}; }

// One folder of a single relocation: its check, how it is set and the texts of its failures.
struct FolderStep {
    // Refers to the caller's URL, so a step must not outlive the relocateProduct call that builds
    // it.
    const QUrl& url;
    std::int32_t target; // 0 for the content folder
    const char* invalidWarning;
    const char* invalidMessage;
    const char* setWarning;
    const char* setMessage;
};

} // namespace

RealProductRelocationModel::RealProductRelocationModel(IEasyPAL& easyPal, FolderListing listFolder)
    : m_easyPal(easyPal)
    , m_listFolder(std::move(listFolder))
{
}

// On an engine error name is left unchanged and must not be used.
bool RealProductRelocationModel::productName(const commons::UPID& upid, QString& name)
{
    std::string text;
    if (m_easyPal.getProductName(upid, text) != ZEL::PA::ERROR_NO_ERROR)
        return false;
    name = QString::fromStdString(text);
    return true;
}

bool RealProductRelocationModel::validateContentLocation(const commons::UPID& upid, const QUrl& folder)
{
    // A URL that is not local has no path on disk, so the tests below would have nothing to look
    // at.
    if (!folder.isValid() || !folder.isLocalFile())
        return false;
    QString name;
    if (!productName(upid, name)) {
        qCDebug(logRelocation).noquote() << "Could not get product name for" << upidText(upid);
        return false;
    }
    // The name may be part of a longer folder name, but case counts: for the product "Synth",
    // "Synth Library" passes and "synth library" does not.
    if (!lastElement(folder).contains(name, Qt::CaseSensitive)) {
        qCDebug(logRelocation).noquote() << "Folder name does not match product name." << folder.path() << name;
        return false;
    }
    if (!folderExists(folder)) {
        qCDebug(logRelocation).noquote() << "Folder does not exist." << folder.path();
        return false;
    }
    return true;
}

// Accepts a folder that holds the product's binary for the given target. A failed engine query
// counts as not valid, so relocateProduct never sets a folder it could not check.
bool RealProductRelocationModel::validateProgramLocation(const commons::UPID& upid, const QUrl& folder, std::int32_t target)
{
    if (!folder.isValid() || !folder.isLocalFile())
        return false;
    // The product type matters for this target only; for the VST targets a plug-in has a binary to
    // look for like any other product.
    if (target == kStandalone) {
        std::int32_t type = 0;
        if (m_easyPal.getProductType(upid, type) != ZEL::PA::ERROR_NO_ERROR) {
            qCDebug(logRelocation).noquote() << "Could not get product type for" << upidText(upid);
            return false;
        }
        // A plug-in has no program of its own: its install folder only has to be there.
        if (type == kPluginType)
            return folderExists(folder);
    }
    std::string binary;
    if (m_easyPal.getBinaryName(upid, target, binary) != ZEL::PA::ERROR_NO_ERROR) {
        qCDebug(logRelocation).noquote() << "Could not get binary name for " << upidText(upid) << targetName(target);
        return false;
    }
    // Compares whole entries: a folder holding only "Synth.exe.bak" does not pass for "Synth.exe".
    return m_listFolder(folder).contains(QString::fromStdString(binary), Qt::CaseSensitive);
}

bool RealProductRelocationModel::validateInstallLocation(const commons::UPID& upid, const QUrl& folder)
{
    return validateProgramLocation(upid, folder, kStandalone);
}

bool RealProductRelocationModel::validateVstLocation(const commons::UPID& upid, const QUrl& folder)
{
    return validateProgramLocation(upid, folder, kVst);
}

bool RealProductRelocationModel::validateVst64Location(const commons::UPID& upid, const QUrl& folder)
{
    return validateProgramLocation(upid, folder, kVst64);
}

// Asks only for an existing local folder. Product names are matched later, against the subfolders.
bool RealProductRelocationModel::validateBatchBase(const QUrl& base)
{
    return !base.isEmpty() && base.isValid() && base.isLocalFile() && folderExists(base);
}

// An empty URL means that this folder stays as it is. The first failure ends the call: if the
// content folder is set and the VST folder then fails its check, failed is emitted once and the
// VST64 folder is not looked at.
void RealProductRelocationModel::relocateProduct(const commons::UPID& upid, const QUrl& contentDir,
    const QUrl& installDir, const QUrl& installDirVst, const QUrl& installDirVst64)
{
    qCDebug(logRelocation).noquote() << "Relocating product" << upidText(upid) << contentDir.toString()
                                     << installDir.toString() << installDirVst.toString() << installDirVst64.toString();
    QString name;
    // Looked up before any folder is touched, because every later signal carries the name.
    if (!productName(upid, name)) {
        qCWarning(logRelocation) << "Relocation failed. Product not found.";
        emit failed(relocationError(QStringLiteral("Relocation failed. Product not found. ")), QStringLiteral("Unknown product"));
        return;
    }

    // The order of the rows is the order in which folders are set, content first.
    const FolderStep steps[] = {
        {contentDir, 0, "Relocation failed. Content location not valid",
            "Relocation failed. The content location is not valid. ", "Setting the new content location failed.",
            "Setting the new content location failed. "},
        {installDir, kStandalone, "Relocation failed. Install location not valid",
            "Relocation failed. The install location is not valid. ", "Setting the new install location failed.",
            "Setting the new install location failed. "},
        {installDirVst, kVst, "Relocation failed. VST location not valid",
            "Relocation failed. The VST location is not valid. ", "Setting the new VST location failed.",
            "Setting the new VST location failed. "},
        {installDirVst64, kVst64, "Relocation failed. VST64 location not valid",
            "Relocation failed. The VST64 location is not valid. ", "Setting the new VST64 location failed.",
            "Setting the new VST64 location failed. "},
    };
    for (const FolderStep& step : steps) {
        // With all four URLs empty each step is skipped and the call ends with succeeded, nothing
        // having changed.
        if (step.url.isEmpty())
            continue;
        const bool valid = step.target == 0 ? validateContentLocation(upid, step.url)
                                            : validateProgramLocation(upid, step.url, step.target);
        if (!valid) {
            qCWarning(logRelocation).noquote() << step.invalidWarning;
            emit failed(relocationError(QString::fromLatin1(step.invalidMessage)), name);
            return;
        }
        // The engine gets the path in its own form, while the checks above work on the URL as
        // given.
        const std::wstring path = enginePath(step.url.toLocalFile());
        const eError result = step.target == 0 ? m_easyPal.setContentDir(upid, path)
                                               : m_easyPal.setInstalledDir(upid, step.target, path);
        if (result != ZEL::PA::ERROR_NO_ERROR) {
            // The folders set before stay set: each one is valid on its own.
            qCWarning(logRelocation).noquote() << step.setWarning;
            emit failed(relocationError(QString::fromLatin1(step.setMessage)), name);
            return;
        }
    }
    qCDebug(logRelocation) << "Relocation successful";
    emit succeeded(name);
}

// Handles each product on its own: a failure is counted and the loop goes on, unlike in
// relocateProduct, where it ends the call.
void RealProductRelocationModel::relocateProducts(const QUrl& base)
{
    emit batchRelocationStateChanged(InProgress, 0, 0);
    if (!validateBatchBase(base))
        return;

    QList<commons::UPID> products;
    {
        // Copied so that the lock is not held during the engine calls below;
        // onInstalledProductsChanged can replace the list meanwhile without affecting this batch.
        QMutexLocker lock(&m_mutex);
        products = m_relocatableProducts;
    }
    const QString basePath = base.toLocalFile();
    // Read once for all products, direct subfolders only and without links. The sorting makes the
    // choice predictable when several folders match.
    const QStringList subfolders =
        QDir(basePath).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);

    uint failures = 0;
    uint successes = 0;
    for (const commons::UPID& upid : products) {
        QString name;
        if (!productName(upid, name)) {
            qCWarning(logRelocation).noquote() << "Unable to get productName for pal for upid=" << upidText(upid);
            ++failures;
            continue;
        }
        // Takes the first match in sorted order: for "Synth", "Synth Library" wins over "Synth
        // Library old".
        const auto match = std::find_if(subfolders.begin(), subfolders.end(),
            [&name](const QString& folder) { return folder.contains(name, Qt::CaseSensitive); });
        if (match == subfolders.end()) {
            qCWarning(logRelocation).noquote() << "Relocation failed for upid=" << upidText(upid)
                                               << "Unable to find folder containing the product name:" << name
                                               << " Possible Directories: " << subfolders.join(QStringLiteral(", "));
            ++failures;
            continue;
        }
        // validateContentLocation is not needed here: the listing returned this folder as existing
        // and the search has already matched the name.
        const QString folder = QString::fromStdWString(enginePath(QDir(basePath).filePath(*match)));
        qCDebug(logRelocation).noquote() << "Base path: " << basePath << " subdir: " << *match << " Result: " << folder;
        if (m_easyPal.setContentDir(upid, folder.toStdWString()) != ZEL::PA::ERROR_NO_ERROR) {
            qCWarning(logRelocation) << "Setting the new content location failed.";
            ++failures;
            continue;
        }
        ++successes;
    }

    // Every product was counted exactly once, as a failure or a success. Of 5 products, 2 failures
    // give PartialSuccess with 2 and 3, and 5 failures give Failure with 5 and 0. An empty list
    // has no failures and so gives Success with 0 and 0.
    if (failures == 0)
        emit batchRelocationStateChanged(Success, 0, successes);
    else if (failures < uint(products.size()))
        emit batchRelocationStateChanged(PartialSuccess, failures, successes);
    else
        emit batchRelocationStateChanged(Failure, failures, successes);
}

// Rebuilds the list from scratch each time, so a product whose content folder is no longer broken
// drops out of the next batch.
void RealProductRelocationModel::onInstalledProductsChanged(const InstalledProductsList& products)
{
    QList<commons::UPID> broken;
    for (const InstalledProduct& product : products) {
        if (product.contentDirState == InstalledProduct::Broken)
            broken.append(product.upid);
    }
    // Emitted before the lock is taken, so a directly connected slot that calls relocateProducts
    // does not block on m_mutex. The size also has to be read before the list is moved away below.
    emit numberOfRelocatableProductsChanged(uint(broken.size()));
    QMutexLocker lock(&m_mutex);
    m_relocatableProducts = std::move(broken);
}

} // namespace zel::cloud::client
