/*
 * Finds a product in a list model by its displayed name and interprets the status stored in its
 * row. Reading a status or download identifier goes through requireRow, which turns a failed
 * findProductRow search into an exception. The predicates take a plain status number such as
 * productStatus returns, and the update ones accept one status more than their full-deployment
 * counterparts.
 */
#include "ProductRows.h"

#include "DownloadListModel.h"

#include <QAbstractItemModel>

#include <stdexcept>

namespace zel::cloud::client {

namespace {

using S = DownloadListModel;

QModelIndex requireRow(const QAbstractItemModel& model, const std::string& name)
{
    const QModelIndex row = findProductRow(model, name);
    if (!row.isValid())
        throw std::runtime_error("Couldn't find product: " + name);
    return row;
}

} // namespace

QModelIndex findProductRow(const QAbstractItemModel& model, const std::string& name)
{
    const int rows = model.rowCount();
    // Stops at the first match, so of two rows named alike the later one cannot be reached by
    // name.
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model.index(row, 0);
        if (model.data(index, Qt::DisplayRole).toString().toUtf8().toStdString() == name)
            return index;
    }
    return {};
}

int productStatus(const QAbstractItemModel& model, const std::string& name)
{
    const QModelIndex row = requireRow(model, name);
    bool isNumber = false;
    const int status = model.data(row, S::StatusRole).toInt(&isNumber);
    // An enum value in the variant converts to its number, while an empty variant leaves isNumber
    // false and gives 0.
    return isNumber ? status : 0;
}

commons::DownloadID productDownloadId(const QAbstractItemModel& model, const std::string& name)
{
    const QModelIndex row = requireRow(model, name);
    return commons::DownloadID::fromString(model.data(row, S::DownloadIDRole).toString().toStdString());
}

bool hasFullDeploymentFinished(int status)
{
    // Finished means ended either way, so failures and problems count beside the one success.
    switch (status) {
    case S::FullProductDownloadProblemStatus:
    case S::FullProductDownloadFailedStatus:
    case S::FullProductInstallSuccessStatus:
    case S::FullProductInstallFailedStatus:
    case S::UpdateDownloadProblemStatus:
    case S::UpdateDownloadFailedStatus:
    case S::UpdateInstallFailedStatus:
    case S::InstallationBrokenStatus: return true;
    default: return false;
    }
}

bool hasFullDeploymentSucceeded(int status) { return status == S::FullProductInstallSuccessStatus; }

bool hasUpdateInstallationFinished(int status)
{
    return hasFullDeploymentFinished(status) || status == S::UpdateInstallSuccessStatus;
}

bool hasUpdateInstallationSucceeded(int status)
{
    return status == S::FullProductInstallSuccessStatus || status == S::UpdateInstallSuccessStatus;
}

} // namespace zel::cloud::client
