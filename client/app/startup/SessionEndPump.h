#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace zel::cloud::client {

// Turns the system's request to end the process (log-off, shutdown, a terminate request) into the
// signal `endRequested` on the GUI thread, so that the client closes as through its own Quit.
class SessionEndPump : public QObject {
    Q_OBJECT
public:
    explicit SessionEndPump(QObject* parent = nullptr);
    ~SessionEndPump() override;

signals:
    void endRequested();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace zel::cloud::client
