#pragma once

#include <QObject>

namespace zel::cloud::client {

// Counts how some features are used.
class UsageLogModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual quint64 installAllClicks() const = 0;
    virtual quint64 productDetailViewsOpened() const = 0;
    virtual quint64 updatesNotInstalled() const = 0;
};

} // namespace zel::cloud::client
