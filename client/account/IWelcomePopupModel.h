#pragma once

#include <QObject>
#include "VelmoApi.h"

namespace zel::cloud::client {

// Decides when the welcome popup shows.
class IWelcomePopupModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void onAccountCreationResult(const zel::cloud::client::VelmoApi::Result& result) = 0;

signals:
    void showWelcomePopup();
};

} // namespace zel::cloud::client
