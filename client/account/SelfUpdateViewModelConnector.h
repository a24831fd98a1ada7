#pragma once

#include "SelfUpdateCheck.h"
#include "SelfUpdateViewModel.h"

#include <QObject>

namespace zel::cloud::client {

class SelfUpdateDownload;
class SelfUpdateInstallation;

// Until the facade's connector lands: only tells the view model that the client is up to date, on
// the check's signal or at once when the check already answered (a later start answers before the
// window exists).
class SelfUpdateViewModelConnector : public QObject {
    Q_OBJECT
public:
    SelfUpdateViewModelConnector(
        SelfUpdateViewModel& viewModel, SelfUpdateCheck& check, SelfUpdateDownload&, SelfUpdateInstallation&)
    {
        SelfUpdateViewModel* target = &viewModel;
        connect(&check, &SelfUpdateCheck::upToDate, target, [target] { target->setUpToDate(true); });
        if (check.status() == SelfUpdateCheck::UpToDate)
            viewModel.setUpToDate(true);
    }
};

} // namespace zel::cloud::client
