#pragma once

#include "commons/UPID.h"

#include <QObject>
#include <QString>

#include <mutex>

namespace zel::cloud::client {

// Turns request URLs of the client's scheme into signals, holding them back until the product
// lists are ready (the first successful installed-products scan). Called from the GUI thread and
// the worker thread; the pending URL and the ready flag change together under one mutex, so a URL
// is either pending when the handler becomes ready or handled at once, never lost in between.
class RpcRequestHandler : public QObject {
    Q_OBJECT
public:
    explicit RpcRequestHandler(QObject* parent = nullptr);

    // Holds the URL back while not ready (a later URL replaces a pending one), else acts on it.
    void handleUrl(const QString& url);
    void setPendingUrl(const QString& url);
    // Marks the handler ready and acts on the pending URL, if any, once. Called after each
    // successful installed-products scan.
    void becomeReady();

signals:
    void addProduct();
    void addProductWithUpid(zel::commons::UPID upid);

private:
    void process(const QString& url);

    QString m_pendingUrl;
    std::mutex m_mutex;
    bool m_ready = false;
};

} // namespace zel::cloud::client
