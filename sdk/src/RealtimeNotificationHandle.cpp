#include "sdk/RealtimeNotificationHandle.h"

#include "sdk/ErrorCodes.h"
#include "sdk/Exception.h"

#include <cpprest/containerstream.h>
#include <cpprest/ws_client.h>

#include <mutex>
#include <vector>

namespace zel::cloud::sdk {

namespace ws = web::websockets::client;

/// Every event of one connection runs as one step of a chain, so messages keep their order
/// even though each step runs on whichever thread of the task runtime is free, and the close
/// comes after the messages before it. Handlers are read and written only inside the steps.
struct RealtimeNotificationHandle::Delivery {
    std::mutex mutex;
    pplx::task<void> last = pplx::task_from_result();
    std::function<void(std::string)> messageHandler;
    std::vector<std::string> held;
    std::function<void()> closeHandler;
    bool closed = false;

    template <typename Step>
    void append(Step step)
    {
        std::lock_guard<std::mutex> lock(mutex);
        last = last.then([step] {
            try {
                step();
            } catch (...) {
                // An unreadable message or a failing handler must not stop the steps after it.
            }
        });
    }

    static void runCloseHandler(std::function<void()> handler)
    {
        pplx::create_task([handler] {
            try {
                if (handler)
                    handler();
            } catch (...) {
            }
        });
    }
};

RealtimeNotificationHandle::RealtimeNotificationHandle()
    : m_impl(std::make_shared<Impl>())
{
}

RealtimeNotificationHandle::RealtimeNotificationHandle(std::shared_ptr<ws::websocket_callback_client> client)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->client = std::move(client);
    auto delivery = std::make_shared<Delivery>();
    m_impl->delivery = delivery;
    // The client holds these callbacks; they hold only the delivery, never the client itself.
    m_impl->client->set_message_handler([delivery](const ws::websocket_incoming_message& message) {
        delivery->append([delivery, message] {
            concurrency::streams::container_buffer<std::string> payload;
            message.body().read_to_end(payload).get();
            if (delivery->messageHandler)
                delivery->messageHandler(payload.collection());
            else
                delivery->held.push_back(payload.collection());
        });
    });
    m_impl->client->set_close_handler(
        [delivery](ws::websocket_close_status, const utility::string_t&, const std::error_code&) {
            delivery->append([delivery] {
                delivery->closed = true;
                if (delivery->closeHandler)
                    Delivery::runCloseHandler(delivery->closeHandler);
            });
        });
}

ws::websocket_callback_client& RealtimeNotificationHandle::client() const
{
    if (!m_impl->client)
        throw Exception(RealtimeClientUnusableCode, "The client is not initialized");
    return *m_impl->client;
}

void RealtimeNotificationHandle::setMessageHandler(std::function<void(std::string)> handler)
{
    client();
    auto delivery = m_impl->delivery;
    delivery->append([delivery, handler] {
        delivery->messageHandler = handler;
        std::vector<std::string> held;
        held.swap(delivery->held);
        if (!handler)
            return;
        for (std::string& text : held) {
            try {
                handler(std::move(text));
            } catch (...) {
            }
        }
    });
}

void RealtimeNotificationHandle::setCloseHandler(std::function<void()> handler)
{
    client();
    auto delivery = m_impl->delivery;
    delivery->append([delivery, handler] {
        delivery->closeHandler = handler;
        if (delivery->closed && handler)
            Delivery::runCloseHandler(handler);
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
