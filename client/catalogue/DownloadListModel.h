#pragma once

#include "commons/DownloadID.h"

#include <QAbstractListModel>
#include <QMetaType>
#include <QVector>

namespace zel::cloud::client {

// One list of products the views show: updates, full products or installed products. Lives on the
// GUI thread; the sync connector hands it whole lists, which it applies row by row (inserts,
// removes and changed roles, never a reset), matching rows by download identifier.
class DownloadListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int deployableCount READ deployableCount NOTIFY deployableCountChanged)
public:
    enum eStatus {
        UnknownStatus = 0,
        FullProductDownloadQueuedStatus = 1,
        FullProductDownloadActiveStatus = 2,
        FullProductDownloadProblemStatus = 3,
        FullProductDownloadPausedStatus = 4,
        FullProductDownloadFailedStatus = 5,
        FullProductDownloadCompleteStatus = 6,
        FullProductInstallQueuedStatus = 7,
        FullProductInstallActiveStatus = 8,
        FullProductInstallSuccessStatus = 9,
        FullProductInstallFailedStatus = 10,
        // 11 to 15 reserved
        UpdateDownloadQueuedStatus = 16,
        UpdateDownloadActiveStatus = 17,
        UpdateDownloadProblemStatus = 18,
        UpdateDownloadPausedStatus = 19,
        UpdateDownloadFailedStatus = 20,
        UpdateDownloadCompleteStatus = 21,
        UpdateInstallQueuedStatus = 22,
        UpdateInstallActiveStatus = 23,
        UpdateInstallSuccessStatus = 24,
        UpdateInstallFailedStatus = 25,
        InstallationBrokenStatus = 26,
    };
    Q_ENUM(eStatus)
    enum eDeploymentSource {
        DownloadDeploymentSource = 0,
        MediaDeploymentSource = 1,
        MediaAndUpdateDownloadDeploymentSource = 2
    };
    Q_ENUM(eDeploymentSource)

    // Role 0 (Qt::DisplayRole, "name") is the product's name; the others from 256 on, in this order,
    // with 257 and 260 kept for the download identifier and the status.
    enum Roles {
        VersionRole = Qt::UserRole,
        DownloadIDRole = Qt::UserRole + 1,
        InstalledVersionRole = Qt::UserRole + 2,
        TotalBytesRole = Qt::UserRole + 3,
        StatusRole = Qt::UserRole + 4,
        DownloadBytesRole = Qt::UserRole + 5,
        RemainingSecondsRole,
        RemainingBytesRole,
        ProgressRole,
        DeploymentSourceRole,
        LocalInstallMediaNameRole,
        FailureReasonRole,
        CompanyRole,
        VendorRole,
        WebsiteRole,
        BundleNameRole,
        ListIconRole,
        ListIconHiResRole,
        CardIconRole,
        CardIconHiResRole,
        HeaderImageRole,
        HeaderImageHiResRole,
        HeaderBackgroundColorRole,
        DescriptionShortRole,
        IsPlayerRole,
        UpidRole,
        ContentDirRole,
        InstallDirRole,
        InstallDirVstRole,
        InstallDirVst64Role,
        ContentDirBrokenRole,
        InstallDirBrokenRole,
        InstallDirVstBrokenRole,
        InstallDirVst64BrokenRole,
        ArtifactAvailableRole,
        ProductIsImportableRole,
        LastRole = ProductIsImportableRole
    };

    // One row: the value of every role.
    struct Download {
        commons::DownloadID downloadId;
        QString name;
        qint32 status = UnknownStatus;
        QString version;
        QString installedVersion;
        quint64 totalBytes = 0;
        quint64 downloadBytes = 0;
        qint64 remainingSeconds = 0;
        quint64 remainingBytes = 0;
        double progress = 0.0;
        qint32 deploymentSource = DownloadDeploymentSource;
        QString localInstallMediaName;
        QString failureReason;
        QString company;
        QString vendor;
        QString website;
        QString bundleName;
        QString listIcon;
        QString listIconHiRes;
        QString cardIcon;
        QString cardIconHiRes;
        QString headerImage;
        QString headerImageHiRes;
        QString headerBackgroundColor;
        QString descriptionShort;
        bool isPlayer = false;
        QString upid;
        QString contentDir;
        QString installDir;
        QString installDirVst;
        QString installDirVst64;
        bool contentDirBroken = false;
        bool installDirBroken = false;
        bool installDirVstBroken = false;
        bool installDirVst64Broken = false;
        bool artifactAvailable = true;
        bool productIsImportable = false;
        bool deployable = false; // counted in deployableCount, not a role

        QVariant value(int role) const;
    };

    explicit DownloadListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    virtual int deployableCount() const { return m_deployableCount; }

    const QVector<Download>& rows() const { return m_rows; }

    // The roles in their fixed order, display first.
    static QVector<int> allRoles();

public slots:
    // Makes the list the given rows: rows no longer there are removed, new ones inserted at their
    // place, and of the rows that stay only the changed roles are announced.
    void apply(const QVector<zel::cloud::client::DownloadListModel::Download>& rows);

signals:
    void countChanged();
    void deployableCountChanged(int deployableCount);

private:
    // Removes, inserts and moves rows until they are those of `rows` in its order.
    void arrange(const QVector<Download>& rows);

    QVector<Download> m_rows;
    int m_deployableCount = 0;
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::DownloadListModel::Download)
