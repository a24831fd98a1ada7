#pragma once

#include <QObject>

namespace zel::cloud::client {

// The welcome popup shown after a new account was created.
class WelcomePopupViewModel : public QObject {
    Q_OBJECT
public:
    explicit WelcomePopupViewModel(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace zel::cloud::client
