#pragma once

#include <QObject>

namespace zel::cloud::client {

// Counts what the user does in the views.
class UsageLogViewModel : public QObject {
    Q_OBJECT
public:
    explicit UsageLogViewModel(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace zel::cloud::client
