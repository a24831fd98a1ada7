#pragma once

#include "IEasyPAL.h"
#include "ProductDownloadList.h"

#include "sdk/RequestData.h"

#include <QObject>
#include <QVector>

#include <set>
#include <string>

namespace zel::cloud::client {
class VelmoApi;
}

namespace zel::cloud::client {

// Asks the service for the download metadata of a list of products, hands each answer to the
// engine and then reads what the engine offers of one kind: 1 full products, 2 updates, 3 players.
// One product's failure is logged and the others go on; the check ends when every product has
// answered or failed. Lives on the worker thread.
class PALDownloadCheck : public QObject {
    Q_OBJECT
public:
    enum Status {
        Unknown = 0,
        Success = 1,
        Failure = 2
    };
    Q_ENUM(Status)
    enum Kind {
        FullProducts = 1,
        Updates = 2,
        Players = 3
    };

    PALDownloadCheck(IEasyPAL& easyPal, VelmoApi& api, int kind);

    // Read directly by those who follow the check.
    bool isRefreshing = false;

    int kind() const { return m_kind; }
    // The products the next refresh asks about, with their installed versions (null for products
    // that are not installed).
    void setProducts(const IEasyPAL::InstalledProducts& products) { m_products = products; }
    void setDisabled(bool disabled) { m_disabled = disabled; }
    bool isDisabled() const { return m_disabled; }

public slots:
    // Does nothing while disabled or refreshing.
    virtual void refresh();
    // Ends a running check without a result; answers still on their way are ignored.
    void reset();

signals:
    void refreshingChanged(bool refreshing);
    void downloadsFound(const zel::cloud::client::ProductDownloadList& downloads);
    void finished(zel::cloud::client::PALDownloadCheck::Status status);

protected:
    // For stand-ins that script their refreshing state.
    PALDownloadCheck() = default;

private:
    void onAnswer(const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type, const std::string* json);
    void complete();
    void setRefreshing(bool refreshing);
    ProductDownload::eType recordType() const;

    IEasyPAL* m_easyPal = nullptr;
    VelmoApi* m_api = nullptr;
    int m_kind = 0;
    bool m_disabled = false;
    IEasyPAL::InstalledProducts m_products;
    std::set<commons::UPID> m_pending;
    std::set<commons::UPID> m_asked;
    bool m_anyFailed = false;
};

} // namespace zel::cloud::client
