#pragma once

#include <QAbstractListModel>

namespace zel::cloud::client {

// One list of products the views show: updates, full products or installed products.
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
    // Role 0 (Qt::DisplayRole, "name") is the product's name.
    enum Roles { DownloadIDRole = Qt::UserRole + 1, StatusRole = Qt::UserRole + 4 };
    enum eDeploymentSource { DownloadDeploymentSource = 0, MediaDeploymentSource = 1, MediaAndUpdateDownloadDeploymentSource = 2 };
    Q_ENUM(eDeploymentSource)

    // One row of the list.
    struct Download {};

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override = 0;
    virtual int deployableCount() const = 0;
    QHash<int, QByteArray> roleNames() const override
    {
        return {{Qt::DisplayRole, "name"}, {DownloadIDRole, "downloadID"}, {StatusRole, "status"}};
    }

signals:
    void countChanged();
    void deployableCountChanged(int deployableCount);
};

} // namespace zel::cloud::client
