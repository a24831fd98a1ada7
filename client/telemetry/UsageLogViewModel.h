#pragma once

#include <QObject>

namespace zel::cloud::client {

// The views' usage log ("usageLog"): the views call the slots, the usage log model counts the
// signals.
class UsageLogViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // The user asked to install all full products that are not installed yet.
    void notifyInstallAllFullProductsRequested() { emit installAllFullProductsRequested(); }
    // The product detail dialog has opened.
    void notifyProductDetailViewOpened() { emit productDetailViewOpened(); }

signals:
    void installAllFullProductsRequested();
    void productDetailViewOpened();
};

} // namespace zel::cloud::client
