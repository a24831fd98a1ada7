#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// Holds the place of the handler of client URL requests, which is built on its own branch.
// Deleted when the real handler is merged.
class RpcRequestHandler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void handleUrl(const QString&) {}
};

} // namespace zel::cloud::client
