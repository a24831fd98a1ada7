#pragma once

#include "commons/DownloadID.h"

#include <QModelIndex>

#include <string>

class QAbstractItemModel;

namespace zel::cloud::client {

// The first top-level row whose display text, in UTF-8, equals name byte for byte; invalid when none.
QModelIndex findProductRow(const QAbstractItemModel& model, const std::string& name);

// The row's status (DownloadListModel::eStatus), 0 when it does not read as one; raises
// std::runtime_error "Couldn't find product: <name>" when there is no such row.
int productStatus(const QAbstractItemModel& model, const std::string& name);

// The row's download identifier; raises the same error when there is no such row.
commons::DownloadID productDownloadId(const QAbstractItemModel& model, const std::string& name);

// The status sets the deployment keywords test; statuses outside 0 to 26 satisfy none.
bool hasFullDeploymentFinished(int status);
bool hasFullDeploymentSucceeded(int status);
bool hasUpdateInstallationFinished(int status);
bool hasUpdateInstallationSucceeded(int status);

} // namespace zel::cloud::client
