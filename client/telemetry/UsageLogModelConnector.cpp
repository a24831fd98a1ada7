/*
 * Connects the view model and the download list to the usage counters once, at construction; from
 * then on the Qt connections do the work and the connector keeps no state.
 */
#include "UsageLogModelConnector.h"

#include "DownloadListModel.h"
#include "UsageLogModel.h"
#include "UsageLogViewModel.h"

namespace zel::cloud::client {

UsageLogModelConnector::UsageLogModelConnector(UsageLogModel& usage, UsageLogViewModel& viewModel, DownloadListModel& updates)
{
    connect(&viewModel, &UsageLogViewModel::installAllFullProductsRequested, &usage, &UsageLogModel::installAllClicked);
    connect(&viewModel, &UsageLogViewModel::productDetailViewOpened, &usage, &UsageLogModel::productDetailViewOpened);
    UsageLogModel* model = &usage;
    // A negative count becomes 0, because the cast would turn -1 into 18446744073709551615. With
    // the usage model as context, the connection ends when that model is destroyed.
    connect(&updates, &DownloadListModel::deployableCountChanged, &usage,
        [model](int count) { model->setUpdatesNotInstalled(quint64(count < 0 ? 0 : count)); });
}

} // namespace zel::cloud::client
