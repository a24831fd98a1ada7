#pragma once

#include <QObject>

namespace zel::cloud::client {
class IWelcomePopupModel;
class WelcomePopupViewModel;
}

namespace zel::cloud::client {

// Shows the welcome popup when the popup model asks; the view clears the flag when it closes.
class WelcomePopupViewModelConnector : public QObject {
public:
    WelcomePopupViewModelConnector(WelcomePopupViewModel& viewModel, IWelcomePopupModel& model);
};

} // namespace zel::cloud::client
