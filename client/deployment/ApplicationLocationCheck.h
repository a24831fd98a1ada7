#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// Whether the client runs from a place it may update itself in: 2 when its volume is writable, 1 when not.
class ApplicationLocationCheck : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int status() const = 0;
};

} // namespace zel::cloud::client
