#pragma once

#include <QObject>

namespace zel::cloud::client {

// The self-update view's state.
class SelfUpdateViewModel : public QObject {
    Q_OBJECT
public:
    explicit SelfUpdateViewModel(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace zel::cloud::client
