#pragma once

#include "OwnedProductsCheck.h"

#include <QList>
#include <QObject>
#include <QVector>

namespace zel::cloud::client {
class IEasyPAL;
class OwnedProductsModel;
class InstalledProductsScan;
}

namespace zel::cloud::client {

// Fills the owned-products model with the union of the checks' answers, each bundle replaced by its
// members, and does it again after each installed-products scan (the engine may know more then).
class OwnedProductsConnector : public QObject {
    Q_OBJECT
public:
    OwnedProductsConnector(IEasyPAL& easyPal, OwnedProductsModel& model, const QList<OwnedProductsCheck*>& checks,
        InstalledProductsScan& scan);

private:
    void update();

    IEasyPAL& m_easyPal;
    OwnedProductsModel& m_model;
    QVector<OwnedUpids> m_answers;
    QVector<bool> m_answered;
};

} // namespace zel::cloud::client
