#pragma once

#include <QObject>

namespace zel::cloud::client {
class DownloadListModel;
class UsageLogModel;
class UsageLogViewModel;
}

namespace zel::cloud::client {

// Lets the usage log count what the views report. Until its own issue lands it connects nothing.
class UsageLogModelConnector : public QObject {
    Q_OBJECT
public:
    UsageLogModelConnector(UsageLogModel&, UsageLogViewModel&, DownloadListModel&) {}
};

} // namespace zel::cloud::client
