#pragma once

#include <QAbstractListModel>

namespace zel::cloud::client {

// One list of products the views show: updates, full products or installed products.
class DownloadListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int deployableCount READ deployableCount NOTIFY deployableCountChanged)
public:
    enum eStatus {};
    Q_ENUM(eStatus)
    enum eDeploymentSource { DownloadDeploymentSource = 0, MediaDeploymentSource = 1, MediaAndUpdateDownloadDeploymentSource = 2 };
    Q_ENUM(eDeploymentSource)

    // One row of the list.
    struct Download {};

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override = 0;
    virtual int deployableCount() const = 0;

signals:
    void countChanged();
    void deployableCountChanged(int deployableCount);
};

} // namespace zel::cloud::client
