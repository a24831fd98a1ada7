#pragma once

#include <QObject>

namespace zel::cloud::client {

// The content-library installation view's state.
class ContentInstallationViewModel : public QObject {
    Q_OBJECT
public:
    explicit ContentInstallationViewModel(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace zel::cloud::client
