#pragma once

#include <QObject>

namespace zel::cloud::client {
class ChangelogViewModel;
class VelmoApi;
}

namespace zel::cloud::client {

// Brings changelogs from the facade to their view model. Until its own issue lands it connects nothing.
class ChangelogConnector : public QObject {
    Q_OBJECT
public:
    ChangelogConnector(VelmoApi&, ChangelogViewModel&) {}
};

} // namespace zel::cloud::client
