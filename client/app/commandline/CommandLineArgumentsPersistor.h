#pragma once

#include <QStringList>

class QSettings;

namespace zel::cloud::client {

// Keeps the argument list for the start after a self-update (the updater restarts the client
// without arguments) under "CommandLineArguments". Does not own the settings store.
class CommandLineArgumentsPersistor {
public:
    explicit CommandLineArgumentsPersistor(QSettings* store);

    // Saves the program path and, when the arguments carry a valid request URL, "--url" and the URL.
    // Nothing else is replayed: another "clearSettings" would wipe the settings again and
    // "robotRpc" would open the automation server unasked.
    void saveArguments(const QStringList& arguments);
    // The saved list (empty when there is none); the key holds an empty list afterwards.
    QStringList takeArguments();

private:
    QSettings* m_store;
};

} // namespace zel::cloud::client
