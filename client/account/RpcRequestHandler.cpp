/*
 * Acts on request URLs at once when ready, and otherwise keeps the latest one until becomeReady()
 * picks it up. Both ways lead to process(), which parses the URL and emits one of two signals on
 * the calling thread, or only logs a URL it can't use.
 */
#include "RpcRequestHandler.h"

#include "RpcRequestUrl.h"
#include "AccountLoggingCategories.h"

#include <stdexcept>

namespace zel::cloud::client {

RpcRequestHandler::RpcRequestHandler(QObject* parent)
    : QObject(parent)
{
}

void RpcRequestHandler::handleUrl(const QString& url)
{
    {
        // The lock covers only the decision; process() runs outside it, so a slot may call back
        // into the handler without a deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_ready) {
            m_pendingUrl = url;
            return;
        }
    }
    process(url);
}

void RpcRequestHandler::setPendingUrl(const QString& url)
{
    // Stores the URL even when the handler is ready; it then waits for the next becomeReady().
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pendingUrl = url;
}

void RpcRequestHandler::becomeReady()
{
    QString pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready = true;
        // The swap empties the member, so a later scan doesn't repeat the request.
        pending.swap(m_pendingUrl);
    }
    if (!pending.isEmpty())
        process(pending);
}

void RpcRequestHandler::process(const QString& url)
{
    RpcRequest request;
    try {
        request = parseRpcRequestUrl(url.toStdString());
    } catch (const std::invalid_argument& error) {
        qCDebug(logRpcRequestHandler).noquote().nospace() << "Rpc request exception: " << error.what();
        return;
    }
    if (request.command != RpcRequest::AddProduct) {
        qCDebug(logRpcRequestHandler) << "Unimplemented RPC request";
        return;
    }
    const auto upid = request.parameters.find("upid");
    if (upid == request.parameters.end() || upid->second.empty()) {
        emit addProduct();
        return;
    }
    zel::commons::UPID product;
    try {
        // An identifier that is refused here still opens the general request, just as a missing
        // one does.
        product = zel::commons::UPID::fromString(upid->second);
    } catch (const std::invalid_argument& error) {
        qCDebug(logRpcRequestHandler) << error.what();
        emit addProduct();
        return;
    }
    emit addProductWithUpid(product);
}

} // namespace zel::cloud::client
