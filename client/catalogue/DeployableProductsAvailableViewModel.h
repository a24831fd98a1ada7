#pragma once

#include <QObject>

namespace zel::cloud::client {

// Whether the lists offer installing or updating all products.
class DeployableProductsAvailableViewModel : public QObject {
    Q_OBJECT
public:
    explicit DeployableProductsAvailableViewModel(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace zel::cloud::client
