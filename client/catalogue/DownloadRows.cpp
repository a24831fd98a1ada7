/*
 * Turns a row's download and installation records into one status, decides from a status whether
 * the row can be deployed, and filters resource texts into image URLs and colours. No function
 * keeps a row's data between calls. isDeployable tests the values rowStatus returns, in which
 * updates have a range of their own.
 */
#include "DownloadRows.h"

#include <QRegularExpression>

namespace zel::cloud::client {

using S = DownloadListModel;

DownloadListModel::eStatus rowStatus(ProductList list, const ProductDownload& download,
    const ProductInstallation& installation, bool folderBroken)
{
    if (list == ProductList::Installed && folderBroken)
        return S::InstallationBrokenStatus;
    const bool update = download.type == ProductDownload::Update;
    // An update's status lies 15 above the matching full-product one, so the enum has to keep that
    // distance for every status passed here. UnknownStatus is returned unshifted and serves both.
    const auto shifted = [update](int fullStatus) { return S::eStatus(update ? fullStatus + 15 : fullStatus); };
    // Two empty records would match each other, hence the null check. An installation of version
    // 1.1 does not count for a row offering 1.2, which shows its download state instead.
    const bool ownInstallation = installation.artifact.upid == download.upid && installation.artifact.version == download.version
        && !download.upid.isNull();
    if (ownInstallation) {
        switch (installation.state) {
        case ProductInstallation::Queued: return shifted(S::FullProductInstallQueuedStatus);
        case ProductInstallation::Installing: return shifted(S::FullProductInstallActiveStatus);
        case ProductInstallation::Succeeded: return shifted(S::FullProductInstallSuccessStatus);
        case ProductInstallation::Failed: return shifted(S::FullProductInstallFailedStatus);
        default: break;
        }
    }
    switch (download.state) {
    case ProductDownload::Queued: return shifted(S::FullProductDownloadQueuedStatus);
    case ProductDownload::Active: return shifted(S::FullProductDownloadActiveStatus);
    case ProductDownload::Problem: return shifted(S::FullProductDownloadProblemStatus);
    case ProductDownload::Paused: return shifted(S::FullProductDownloadPausedStatus);
    case ProductDownload::Failed: return shifted(S::FullProductDownloadFailedStatus);
    case ProductDownload::Complete: return shifted(S::FullProductDownloadCompleteStatus);
    default: return S::UnknownStatus;
    }
}

bool isDeployable(ProductList list, int status)
{
    switch (list) {
    case ProductList::FullProducts:
        return status == S::UnknownStatus || status == S::FullProductDownloadPausedStatus
            || status == S::FullProductDownloadFailedStatus || status == S::FullProductDownloadCompleteStatus
            || status == S::FullProductInstallFailedStatus;
    case ProductList::Updates:
        return status == S::UnknownStatus || status == S::UpdateDownloadPausedStatus
            || status == S::UpdateDownloadFailedStatus || status == S::UpdateDownloadCompleteStatus
            || status == S::UpdateInstallFailedStatus;
    default: return false;
    }
}

QString imageUrl(const QString& value, const QUrl& service)
{
    if (value.isEmpty())
        return {};
    QUrl url(value, QUrl::StrictMode);
    if (value.startsWith(QLatin1Char('/')) && !value.startsWith(QLatin1String("//")))
        url = service.resolved(QUrl(value, QUrl::StrictMode));
    const QString scheme = url.scheme().toLower();
    // A relative path such as "a.png" ends here too, having neither scheme nor host.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

QString colourText(const QString& value)
{
    static const QRegularExpression colour(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    return colour.match(value).hasMatch() ? value : QString();
}

} // namespace zel::cloud::client
