#include "DownloadListModel.h"

#include <algorithm>

namespace zel::cloud::client {

namespace {

// The role names the views read, in the order of allRoles().
const std::pair<int, const char*> kRoleNames[] = {
    {Qt::DisplayRole, "name"},
    {DownloadListModel::StatusRole, "status"},
    {DownloadListModel::VersionRole, "version"},
    {DownloadListModel::InstalledVersionRole, "installedVersion"},
    {DownloadListModel::TotalBytesRole, "totalBytes"},
    {DownloadListModel::DownloadBytesRole, "downloadBytes"},
    {DownloadListModel::RemainingSecondsRole, "remainingSeconds"},
    {DownloadListModel::RemainingBytesRole, "remainingBytes"},
    {DownloadListModel::ProgressRole, "progress"},
    {DownloadListModel::DeploymentSourceRole, "deploymentSource"},
    {DownloadListModel::LocalInstallMediaNameRole, "localInstallMediaName"},
    {DownloadListModel::FailureReasonRole, "failureReason"},
    {DownloadListModel::CompanyRole, "company"},
    {DownloadListModel::VendorRole, "vendor"},
    {DownloadListModel::WebsiteRole, "website"},
    {DownloadListModel::BundleNameRole, "bundleName"},
    {DownloadListModel::ListIconRole, "listIcon"},
    {DownloadListModel::ListIconHiResRole, "listIconHiRes"},
    {DownloadListModel::CardIconRole, "cardIcon"},
    {DownloadListModel::CardIconHiResRole, "cardIconHiRes"},
    {DownloadListModel::HeaderImageRole, "headerImage"},
    {DownloadListModel::HeaderImageHiResRole, "headerImageHiRes"},
    {DownloadListModel::HeaderBackgroundColorRole, "headerBackgroundColor"},
    {DownloadListModel::DescriptionShortRole, "descriptionShort"},
    {DownloadListModel::IsPlayerRole, "isPlayer"},
    {DownloadListModel::UpidRole, "upid"},
    {DownloadListModel::DownloadIDRole, "downloadID"},
    {DownloadListModel::ContentDirRole, "contentDir"},
    {DownloadListModel::InstallDirRole, "installDir"},
    {DownloadListModel::InstallDirVstRole, "installDirVst"},
    {DownloadListModel::InstallDirVst64Role, "installDirVst64"},
    {DownloadListModel::ContentDirBrokenRole, "contentDirBroken"},
    {DownloadListModel::InstallDirBrokenRole, "installDirBroken"},
    {DownloadListModel::InstallDirVstBrokenRole, "installDirVstBroken"},
    {DownloadListModel::InstallDirVst64BrokenRole, "installDirVst64Broken"},
    {DownloadListModel::ArtifactAvailableRole, "artifactAvailable"},
    {DownloadListModel::ProductIsImportableRole, "productIsImportable"},
};

} // namespace

QVariant DownloadListModel::Download::value(int role) const
{
    switch (role) {
    case Qt::DisplayRole: return name;
    case StatusRole: return status;
    case VersionRole: return version;
    case InstalledVersionRole: return installedVersion;
    case TotalBytesRole: return totalBytes;
    case DownloadBytesRole: return downloadBytes;
    case RemainingSecondsRole: return remainingSeconds;
    case RemainingBytesRole: return remainingBytes;
    case ProgressRole: return progress;
    case DeploymentSourceRole: return deploymentSource;
    case LocalInstallMediaNameRole: return localInstallMediaName;
    case FailureReasonRole: return failureReason;
    case CompanyRole: return company;
    case VendorRole: return vendor;
    case WebsiteRole: return website;
    case BundleNameRole: return bundleName;
    case ListIconRole: return listIcon;
    case ListIconHiResRole: return listIconHiRes;
    case CardIconRole: return cardIcon;
    case CardIconHiResRole: return cardIconHiRes;
    case HeaderImageRole: return headerImage;
    case HeaderImageHiResRole: return headerImageHiRes;
    case HeaderBackgroundColorRole: return headerBackgroundColor;
    case DescriptionShortRole: return descriptionShort;
    case IsPlayerRole: return isPlayer;
    case UpidRole: return upid;
    case DownloadIDRole: return QString::fromStdString(downloadId.toString());
    case ContentDirRole: return contentDir;
    case InstallDirRole: return installDir;
    case InstallDirVstRole: return installDirVst;
    case InstallDirVst64Role: return installDirVst64;
    case ContentDirBrokenRole: return contentDirBroken;
    case InstallDirBrokenRole: return installDirBroken;
    case InstallDirVstBrokenRole: return installDirVstBroken;
    case InstallDirVst64BrokenRole: return installDirVst64Broken;
    case ArtifactAvailableRole: return artifactAvailable;
    case ProductIsImportableRole: return productIsImportable;
    default: return {};
    }
}

DownloadListModel::DownloadListModel(QObject* parent) : QAbstractListModel(parent) {}

int DownloadListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows.size(); }

QVariant DownloadListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    return m_rows[index.row()].value(role);
}

QHash<int, QByteArray> DownloadListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (const auto& [role, name] : kRoleNames)
        names.insert(role, name);
    return names;
}

QVector<int> DownloadListModel::allRoles()
{
    QVector<int> roles;
    for (const auto& entry : kRoleNames)
        roles.append(entry.first);
    return roles;
}

void DownloadListModel::apply(const QVector<Download>& rows)
{
    const int countBefore = m_rows.size();
    const auto indexIn = [](const QVector<Download>& list, const commons::DownloadID& id, int from) {
        for (int i = from; i < list.size(); ++i)
            if (list[i].downloadId == id)
                return i;
        return -1;
    };
    // Rows that are gone first, from the end, so the indexes of the others stay put.
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        if (indexIn(rows, m_rows[i].downloadId, 0) >= 0)
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    static const QVector<int> roles = allRoles();
    for (int i = 0; i < rows.size(); ++i) {
        const Download& wanted = rows[i];
        const int at = indexIn(m_rows, wanted.downloadId, i);
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, wanted);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        QVector<int> changed;
        for (int role : roles)
            if (m_rows[i].value(role) != wanted.value(role))
                changed.append(role);
        m_rows[i] = wanted;
        if (!changed.isEmpty())
            emit dataChanged(index(i), index(i), changed);
    }
    if (m_rows.size() != countBefore)
        emit countChanged();
    const int deployable = int(std::count_if(m_rows.begin(), m_rows.end(), [](const Download& d) { return d.deployable; }));
    if (deployable != m_deployableCount)
        emit deployableCountChanged(m_deployableCount = deployable);
}

} // namespace zel::cloud::client
