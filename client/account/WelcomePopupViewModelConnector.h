#pragma once

#include <QObject>

namespace zel::cloud::client {
class IWelcomePopupModel;
class WelcomePopupViewModel;
}

namespace zel::cloud::client {

// Shows the welcome popup when the popup model asks. Until its own issue lands it connects nothing.
class WelcomePopupViewModelConnector : public QObject {
    Q_OBJECT
public:
    WelcomePopupViewModelConnector(WelcomePopupViewModel&, IWelcomePopupModel&) {}
};

} // namespace zel::cloud::client
