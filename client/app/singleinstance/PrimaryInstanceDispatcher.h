#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

namespace zel::cloud::client {

// Makes sure only one client runs per user. The first start takes a lock file and listens on a
// local socket; a later start finds the lock taken, sends its whole argument list to the first one
// and reports itself as secondary. Lives on the GUI thread.
class PrimaryInstanceDispatcher : public QObject {
    Q_OBJECT
public:
    // Does all of the above before it returns; `name` is the base of the socket names.
    PrimaryInstanceDispatcher(const QStringList& arguments, const QString& name, QObject* parent = nullptr);
    ~PrimaryInstanceDispatcher() override;

    bool isPrimaryInstance() const { return m_primary; }

    // "<name>_Singleton_<index>", for the indexes 0 to 9.
    static QString singletonServerName(const QString& name, int index);
    static constexpr int kServerNames = 10;

public slots:
    void onNewConnection();

signals:
    // In the primary, once per connection of a second start: its arguments, or an empty list when
    // nothing usable arrived.
    void onSecondaryInstance(const QStringList& arguments);

private:
    void listen(const QString& name);
    bool listenOn(const QString& path);
    static void sendToPrimary(const QStringList& arguments, const QString& name);

    QLockFile m_lockFile;
    QLocalServer m_server;
    bool m_primary = false;
};

} // namespace zel::cloud::client
