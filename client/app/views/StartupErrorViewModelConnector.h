#pragma once

#include <QObject>

namespace zel::cloud::client {

class ApplicationLocationCheck;
class HelperToolInstallCheck;
class StartupErrorViewModel;

// Computes the start-up error from the application-location check and the helper-tool check, at
// construction and at every change of the helper tool's status.
class StartupErrorViewModelConnector : public QObject {
    Q_OBJECT
public:
    StartupErrorViewModelConnector(
        StartupErrorViewModel& viewModel, ApplicationLocationCheck& locationCheck, HelperToolInstallCheck& helperToolCheck);

private slots:
    void update();

private:
    StartupErrorViewModel& m_viewModel;
    ApplicationLocationCheck& m_locationCheck;
    HelperToolInstallCheck& m_helperToolCheck;
};

} // namespace zel::cloud::client
