#pragma once

#include <QObject>

namespace zel::cloud::client {

// The product relocation view's state.
class ProductRelocationViewModel : public QObject {
    Q_OBJECT
public:
    explicit ProductRelocationViewModel(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace zel::cloud::client
