#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The session keywords' signals, connected to the sign-in view model on the GUI thread.
class Keywords : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void login(QString username, QString password);
    void logout();
};

} // namespace zel::cloud::client
