#pragma once

#include "sdk/ConnectionSettings.h"

#include <QObject>
#include <QString>

#include <mutex>
#include <string>

namespace zel::cloud::client {

class Configuration;

// The configuration's connection values as the facade's pool threads read them: one copy,
// refreshed from the configuration's change signals on the thread that changes them and read as
// one snapshot under a lock, so a request never sees half of a change. Texts cross as UTF-8, the
// encoding the service client reads.
class ConnectionConfiguration : public QObject {
    Q_OBJECT
public:
    struct Snapshot {
        std::string appToken;
        sdk::ConnectionSettings settings;
    };

    explicit ConnectionConfiguration(Configuration* configuration, QObject* parent = nullptr);

    // The application token and the settings of one request (user agent and time-out included).
    Snapshot snapshot() const;

private:
    void refresh();

    Configuration* m_configuration;
    mutable std::mutex m_mutex;
    Snapshot m_snapshot;
};

} // namespace zel::cloud::client
