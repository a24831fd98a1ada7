#pragma once

#include "InstalledProductsScan.h"

#include <engine/EngineApi.h>

#include <QReadWriteLock>
#include <QVector>

#include <functional>
#include <set>
#include <vector>

namespace zel::cloud::client {

// The installed-products scan over the engine: a full scan loads the product information, then
// scans every product (the engine's resource scan after it); a single scan asks for one product.
// Lives on the worker thread; the engine's events arrive on the notification thread and are handed
// to this object's thread.
class PALInstalledProductsScan : public InstalledProductsScan, public ZEL::PA::ClientBase {
    Q_OBJECT
public:
    PALInstalledProductsScan(PAL& pal, IEasyPAL& easyPal);
    ~PALInstalledProductsScan() override;

    bool isRefreshing() const override { return m_phase != Idle; }
    InstalledProductsList installedProducts() const override;

    void refresh() override;
    void scanProduct(const zel::commons::UPID& upid) override;

    // The engine names as relevant only the products of the older management tool, so a full
    // scan also asks about every product the client knows of (owned ones, those with downloads)
    // and keeps those it finds installed.
    using KnownProducts = std::function<std::vector<zel::commons::UPID>()>;
    void setKnownProducts(KnownProducts knownProducts) { m_knownProducts = std::move(knownProducts); }
    // Starts a full scan when a product is known now that the last full scan did not ask about.
    void knownProductsChanged();

    void onOperationEvent(
        const ZEL::PA::tOperationStatus& status, ZEL::PA::eError error, const ZEL::PA::OperationData& data) override;

private:
    enum Phase {
        Idle,
        LoadingInfos,
        ScanningAll,
        ScanningOne
    };

    void startFull();
    void startOne(const zel::commons::UPID& upid);
    void onFinished(std::uint32_t operationType, ZEL::PA::eError error);
    void finish(Status status);
    // The entry of an installed product, or false when the product is not installed.
    bool readProduct(const zel::commons::UPID& upid, InstalledProduct& entry);

    PAL& m_pal;
    IEasyPAL& m_easyPal;
    Phase m_phase = Idle;
    zel::commons::UPID m_scanning;
    bool m_refreshPending = false;
    QVector<zel::commons::UPID> m_pendingProducts;
    mutable QReadWriteLock m_lock;
    InstalledProductsList m_products;
    KnownProducts m_knownProducts;
    // The products the last full scan asked about.
    std::set<zel::commons::UPID> m_asked;
};

} // namespace zel::cloud::client
