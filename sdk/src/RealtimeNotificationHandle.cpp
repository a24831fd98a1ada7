#include "sdk/RealtimeNotificationHandle.h"

#include "sdk/ErrorCodes.h"
#include "sdk/Exception.h"

#include <cpprest/containerstream.h>
#include <cpprest/ws_client.h>

#include <mutex>

namespace zel::cloud::sdk {

namespace ws = web::websockets::client;

namespace {

/// Hands messages to the handler one after another, so that they keep their order even though
/// each runs on whichever thread of the task runtime is free.
struct DeliveryQueue
{
    std::mutex mutex;
    pplx::task<void> last = pplx::task_from_result();
};

} // namespace

RealtimeNotificationHandle::RealtimeNotificationHandle()
    : m_impl(std::make_shared<Impl>())
{
}

RealtimeNotificationHandle::RealtimeNotificationHandle(std::shared_ptr<ws::websocket_callback_client> client)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->client = std::move(client);
}

ws::websocket_callback_client& RealtimeNotificationHandle::client() const
{
    if (!m_impl->client)
        throw Exception(RealtimeClientUnusableCode, "The client is not initialized");
    return *m_impl->client;
}

void RealtimeNotificationHandle::setMessageHandler(std::function<void(std::string)> handler)
{
    auto queue = std::make_shared<DeliveryQueue>();
    client().set_message_handler([handler, queue](const ws::websocket_incoming_message& message) {
        if (!handler)
            return;
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->last = queue->last.then([handler, message] {
            try {
                concurrency::streams::container_buffer<std::string> payload;
                message.body().read_to_end(payload).get();
                handler(payload.collection());
            } catch (...) {
                // An unreadable message or a failing handler must not stop the ones after it.
            }
        });
    });
}

void RealtimeNotificationHandle::setCloseHandler(std::function<void()> handler)
{
    client().set_close_handler([handler](ws::websocket_close_status, const utility::string_t&, const std::error_code&) {
        pplx::create_task([handler] {
            try {
                if (handler)
                    handler();
            } catch (...) {
            }
        });
    });
}

void RealtimeNotificationHandle::send(std::string text)
{
    ws::websocket_callback_client& connected = client();
    ws::websocket_outgoing_message message;
    message.set_utf8_message(std::move(text));
    try {
        connected.send(message).get();
    } catch (const std::exception& e) {
        throw Exception(RealtimeClientUnusableCode, e.what());
    }
}

void RealtimeNotificationHandle::close()
{
    if (!m_impl->client)
        return;
    try {
        m_impl->client->close().get();
    } catch (const std::exception& e) {
        throw Exception(OtherFailureCode, e.what());
    }
}

} // namespace zel::cloud::sdk
