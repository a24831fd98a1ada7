#pragma once

#include <QObject>

namespace zel::cloud::client {

// The application state the views read.
class ClientState : public QObject {
    Q_OBJECT
public:
};

} // namespace zel::cloud::client
