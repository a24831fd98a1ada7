#pragma once

#include <QObject>

namespace zel::cloud::client {
class DownloadListModel;
class UsageLogModel;
class UsageLogViewModel;
}

namespace zel::cloud::client {

// Feeds the usage log model: the view model's two requests and the latest deployable count of
// the download list it is given (the updates offered and not installed).
class UsageLogModelConnector : public QObject {
    Q_OBJECT
public:
    UsageLogModelConnector(UsageLogModel& usage, UsageLogViewModel& viewModel, DownloadListModel& updates);
};

} // namespace zel::cloud::client
