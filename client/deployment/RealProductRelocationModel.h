/*
 * Declares the concrete relocation model, which holds a reference to the engine, a mutex, a list
 * of UPIDs and a folder listing taken at construction. The connectors bind the view models'
 * relocation requests to its relocate methods, while they call the validate methods directly and
 * turn a false result into error text. The list of installed products comes in through
 * onInstalledProductsChanged.
 */
#pragma once

#include "ProductRelocationModel.h"

#include <QList>
#include <QMutex>

namespace zel::cloud::client {

// Re-points products at folders the user names. Nothing on disk is moved, copied or deleted: only
// the engine's records of the product change.
class RealProductRelocationModel : public ProductRelocationModel {
    Q_OBJECT
public:
    RealProductRelocationModel(IEasyPAL& easyPal, FolderListing listFolder);

    void relocateProduct(const zel::commons::UPID& upid, const QUrl& contentDir, const QUrl& installDir,
        const QUrl& installDirVst, const QUrl& installDirVst64) override;
    void relocateProducts(const QUrl& base) override;
    bool validateContentLocation(const zel::commons::UPID& upid, const QUrl& folder) override;
    bool validateInstallLocation(const zel::commons::UPID& upid, const QUrl& folder) override;
    bool validateVstLocation(const zel::commons::UPID& upid, const QUrl& folder) override;
    bool validateVst64Location(const zel::commons::UPID& upid, const QUrl& folder) override;
    // Takes no UPID: one verdict covers the base folder of the whole batch.
    bool validateBatchBase(const QUrl& base) override;
    void onInstalledProductsChanged(const zel::cloud::client::InstalledProductsList& products) override;

private:
    bool validateProgramLocation(const zel::commons::UPID& upid, const QUrl& folder, std::int32_t target);
    bool productName(const zel::commons::UPID& upid, QString& name);

    QMutex m_mutex;
    QList<zel::commons::UPID> m_relocatableProducts;
    // Held by reference, so the engine must outlive this model.
    IEasyPAL& m_easyPal;
    FolderListing m_listFolder;
};

} // namespace zel::cloud::client
