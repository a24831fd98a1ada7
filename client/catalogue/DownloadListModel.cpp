/*
 * Serves product rows to the views and brings them in line with each newly built list by removals,
 * insertions, moves and changed roles, not by a model reset, which would cost the views their
 * selection and scroll position. apply() first has arrange() put the rows in the new order when
 * needed, then compares old and new values row by row and announces the roles that differ. Rows
 * are matched by download identifier, which must be unique within a list. A role has its place in
 * kRoleNames, changedRoles() and Download::value(), and the three must agree.
 */
#include "DownloadListModel.h"

#include "IdentifierKeys.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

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

// The general case, for numbers, flags and the like. For texts and identifiers the overloads below
// are chosen, as a plain function wins over a template that matches equally well.
template <class T>
bool differs(const T& a, const T& b)
{
    return a != b;
}
// Rows of consecutive rebuilds share the texts of their unchanged values.
bool differs(const QString& a, const QString& b) { return !a.isSharedWith(b) && a != b; }
// Uses sameId(), the same test by which apply() matches rows.
bool differs(const commons::DownloadID& a, const commons::DownloadID& b) { return !sameId(a, b); }

// The roles whose values differ between two rows, in the order of allRoles(); field by field, as
// a rebuild compares every row of a list.
QVector<int> changedRoles(const DownloadListModel::Download& a, const DownloadListModel::Download& b)
{
    using M = DownloadListModel;
    QVector<int> roles;
// Expands to a complete statement, so its uses need no semicolon. A field without a line here
// would change in the model while the views keep showing the old value. The deployable flag has no
// line, as it has no role; apply() counts it separately.
#define ROLE_IF_CHANGED(field, role) \
    if (differs(a.field, b.field))   \
        roles.append(role);
    ROLE_IF_CHANGED(name, Qt::DisplayRole)
    ROLE_IF_CHANGED(status, M::StatusRole)
    ROLE_IF_CHANGED(version, M::VersionRole)
    ROLE_IF_CHANGED(installedVersion, M::InstalledVersionRole)
    ROLE_IF_CHANGED(totalBytes, M::TotalBytesRole)
    ROLE_IF_CHANGED(downloadBytes, M::DownloadBytesRole)
    ROLE_IF_CHANGED(remainingSeconds, M::RemainingSecondsRole)
    ROLE_IF_CHANGED(remainingBytes, M::RemainingBytesRole)
    ROLE_IF_CHANGED(progress, M::ProgressRole)
    ROLE_IF_CHANGED(deploymentSource, M::DeploymentSourceRole)
    ROLE_IF_CHANGED(localInstallMediaName, M::LocalInstallMediaNameRole)
    ROLE_IF_CHANGED(failureReason, M::FailureReasonRole)
    ROLE_IF_CHANGED(company, M::CompanyRole)
    ROLE_IF_CHANGED(vendor, M::VendorRole)
    ROLE_IF_CHANGED(website, M::WebsiteRole)
    ROLE_IF_CHANGED(bundleName, M::BundleNameRole)
    ROLE_IF_CHANGED(listIcon, M::ListIconRole)
    ROLE_IF_CHANGED(listIconHiRes, M::ListIconHiResRole)
    ROLE_IF_CHANGED(cardIcon, M::CardIconRole)
    ROLE_IF_CHANGED(cardIconHiRes, M::CardIconHiResRole)
    ROLE_IF_CHANGED(headerImage, M::HeaderImageRole)
    ROLE_IF_CHANGED(headerImageHiRes, M::HeaderImageHiResRole)
    ROLE_IF_CHANGED(headerBackgroundColor, M::HeaderBackgroundColorRole)
    ROLE_IF_CHANGED(descriptionShort, M::DescriptionShortRole)
    ROLE_IF_CHANGED(isPlayer, M::IsPlayerRole)
    ROLE_IF_CHANGED(upid, M::UpidRole)
    ROLE_IF_CHANGED(downloadId, M::DownloadIDRole)
    ROLE_IF_CHANGED(contentDir, M::ContentDirRole)
    ROLE_IF_CHANGED(installDir, M::InstallDirRole)
    ROLE_IF_CHANGED(installDirVst, M::InstallDirVstRole)
    ROLE_IF_CHANGED(installDirVst64, M::InstallDirVst64Role)
    ROLE_IF_CHANGED(contentDirBroken, M::ContentDirBrokenRole)
    ROLE_IF_CHANGED(installDirBroken, M::InstallDirBrokenRole)
    ROLE_IF_CHANGED(installDirVstBroken, M::InstallDirVstBrokenRole)
    ROLE_IF_CHANGED(installDirVst64Broken, M::InstallDirVst64BrokenRole)
    ROLE_IF_CHANGED(artifactAvailable, M::ArtifactAvailableRole)
    ROLE_IF_CHANGED(productIsImportable, M::ProductIsImportableRole)
#undef ROLE_IF_CHANGED
    return roles;
}

} // namespace

// A new role needs a case here as well, or the views get an invalid value for it.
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
    // The identifier is handed out as text; the other fields convert to a QVariant as they are.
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

DownloadListModel::DownloadListModel(QObject* parent)
    : QAbstractListModel(parent) {}

// The list is flat: a valid parent is one of the rows, and rows have no children.
int DownloadListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows.size(); }

QVariant DownloadListModel::data(const QModelIndex& index, int role) const
{
    // An index that does not fit the flat list, such as one with a row number from before a
    // removal, gets an invalid value and does not read past the end.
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

// The order is that of the table, which changedRoles() follows too.
QVector<int> DownloadListModel::allRoles()
{
    QVector<int> roles;
    for (const auto& entry : kRoleNames)
        roles.append(entry.first);
    return roles;
}

void DownloadListModel::apply(const QVector<Download>& rows)
{
    // The builder hands out the very rows of the last time for a list in which nothing changed.
    if (rows.isSharedWith(m_rows))
        return;
    // Taken before arrange() changes the rows; read later, it would equal the new size and
    // countChanged() would not be emitted.
    const int countBefore = m_rows.size();
    // This is a reference and not a copy: after arrange() it shows the rows in their new order,
    // which the comparison by index below relies on.
    const QVector<Download>& current = m_rows; // reads only: the vector may be shared
    // The sizes are compared first, since the loop reads both lists at the same index. It stops at
    // the first identifier that differs.
    bool sameOrder = rows.size() == current.size();
    for (int i = 0; sameOrder && i < rows.size(); ++i)
        sameOrder = sameId(rows[i].downloadId, current[i].downloadId);
    // When only values changed, such as the progress of a download, this step and its walk through
    // the rows are skipped.
    if (!sameOrder)
        arrange(rows);
    // Now row i is rows[i]'s product: announce what changed once all the new values are in place.
    std::vector<std::pair<int, QVector<int>>> changes;
    for (int i = 0; i < rows.size(); ++i) {
        // A row that arrange() has just inserted already holds its new values, so it gives no
        // changed roles here.
        QVector<int> changed = changedRoles(current[i], rows[i]);
        if (!changed.isEmpty())
            changes.emplace_back(i, std::move(changed));
    }
    // From here on both vectors share their data. That is what lets the test at the top recognise
    // an unchanged list the next time.
    m_rows = rows;
    // Each row gets a signal of its own with only its changed roles, so a view need not read the
    // rest again.
    for (const auto& [row, roles] : changes)
        emit dataChanged(index(row), index(row), roles);
    // Comes after the rows are complete, so a slot that reads the model sees the final list.
    if (m_rows.size() != countBefore)
        emit countChanged();
    // Counted afresh from the new rows, as the flag may change without any role changing. The new
    // number is stored before the signal goes out.
    const int deployable = int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Download& d) { return d.deployable; }));
    if (deployable != m_deployableCount)
        emit deployableCountChanged(m_deployableCount = deployable);
}

// Makes the order and the set of rows match the new list; rows that stay keep their old values for
// apply() to compare. With A, B, C shown and C, A, D wanted, B is removed, C moves from 1 to 0, A
// is already at 1, and D is inserted at 2.
void DownloadListModel::arrange(const QVector<Download>& rows)
{
    // Hashed by identifier, so that testing each old row does not take a walk through the new
    // list.
    std::unordered_map<commons::DownloadID, int, IdHash, IdEqual> wanted;
    wanted.reserve(std::size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        wanted.emplace(rows[i].downloadId, i);
    // Rows that are gone first, from the end, so the indexes of the others stay put.
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        if (wanted.count(m_rows[i].downloadId) != 0)
            continue;
        // The begin and end calls must enclose the change with the right indexes, as attached
        // views and proxies adjust their own rows by them.
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    for (int i = 0; i < rows.size(); ++i) {
        const Download& next = rows[i];
        int at = -1;
        // Rows before i are final, so the search begins at i. If the order was kept, the first
        // comparison already matches.
        for (int j = i; j < m_rows.size(); ++j)
            if (sameId(m_rows[j].downloadId, next.downloadId)) {
                at = j;
                break;
            }
        if (at < 0) {
            // The row goes in with its new values, so the insertion alone tells the views all
            // about it.
            beginInsertRows({}, i, i);
            m_rows.insert(i, next);
            endInsertRows();
        } else if (at != i) {
            // The search began at i, so at is greater than i and the row moves towards the front.
            // For that direction Qt's destination row is i itself; a move towards the end would
            // need one more.
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
    }
}

} // namespace zel::cloud::client
