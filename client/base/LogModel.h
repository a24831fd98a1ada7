#pragma once

#include "LogMessage.h"

#include <QObject>

namespace zel::cloud::client {

// The one place to which any part of the client posts a message for the user.
class LogModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void log(const zel::cloud::client::LogMessage& message) { emit logged(message); }

signals:
    void logged(const zel::cloud::client::LogMessage& message);
};

} // namespace zel::cloud::client
