/*
 * Defines the slots, checks and signals through which relocation is requested and reported, with
 * defaults that do nothing and accept no folder. A derived model overrides them. Requests come in
 * through the slots and their results leave as signals, while the checks answer their caller
 * directly.
 */
#pragma once

#include "BatchRelocationState.h"
#include "Error.h"
#include "InstalledProductsList.h"
#include "commons/UPID.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace zel::cloud::client {
class IEasyPAL;
}

namespace zel::cloud::client {

// Points installed products and content libraries at the folders they were moved to.
class ProductRelocationModel : public QObject {
    Q_OBJECT
public:
    // The names of all entries of the folder a URL names, sorted by name without regard to case.
    using FolderListing = std::function<QStringList(const QUrl& folder)>;

    using QObject::QObject;

public slots:
    virtual void relocateProduct(const zel::commons::UPID& upid, const QUrl& contentDir, const QUrl& installDir,
        const QUrl& installDirVst, const QUrl& installDirVst64)
    {
        Q_UNUSED(upid)
        Q_UNUSED(contentDir)
        Q_UNUSED(installDir)
        Q_UNUSED(installDirVst)
        Q_UNUSED(installDirVst64)
    }
    virtual void relocateProducts(const QUrl& base) { Q_UNUSED(base) }

public:
    // Each check answers false unless overridden, so a model without its own checks turns down
    // every folder.
    virtual bool validateContentLocation(const zel::commons::UPID&, const QUrl&) { return false; }
    virtual bool validateInstallLocation(const zel::commons::UPID&, const QUrl&) { return false; }
    virtual bool validateVstLocation(const zel::commons::UPID&, const QUrl&) { return false; }
    virtual bool validateVst64Location(const zel::commons::UPID&, const QUrl&) { return false; }
    virtual bool validateBatchBase(const QUrl&) { return false; }

public slots:
    // The default ignores the list, so it does not announce a number of relocatable products.
    virtual void onInstalledProductsChanged(const zel::cloud::client::InstalledProductsList& products)
    {
        Q_UNUSED(products)
    }

signals:
    void succeeded(const QString& productName);
    void failed(const zel::cloud::client::Error& error, const QString& productName);
    void numberOfRelocatableProductsChanged(uint numberOfRelocatableProducts);
    // Counts left out arrive as zero. The failed count comes before the successful one, and both
    // are uint, so swapped arguments would compile unnoticed.
    void batchRelocationStateChanged(zel::cloud::client::BatchRelocationState state, uint failedUPIDCount = 0,
        uint successfulUPIDCount = 0);
};

} // namespace zel::cloud::client
