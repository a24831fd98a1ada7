#pragma once

#include <QObject>

namespace zel::cloud::client {

// What the views read of the deployment of downloads and installations.
class DeploymentOrchestratorViewModel : public QObject {
    Q_OBJECT
public:
    explicit DeploymentOrchestratorViewModel(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace zel::cloud::client
