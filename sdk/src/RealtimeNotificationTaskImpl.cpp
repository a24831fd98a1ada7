#include "sdk/RealtimeNotificationTaskImpl.h"

#include "sdk/RequestPipeline.h"

#include <cpprest/ws_client.h>

namespace zel::cloud::sdk {

namespace ws = web::websockets::client;
using utility::conversions::to_string_t;
using utility::conversions::to_utf8string;

pplx::task<RealtimeNotificationHandle> RealtimeNotificationTaskImpl::execute(RealtimeNotificationConnectionData data)
{
    auto self = std::static_pointer_cast<RealtimeNotificationTaskImpl>(shared_from_this());
    const std::string url = data.url;
    // Waits for a running token refresh of the session without holding a thread; a cancel ends
    // that wait at once.
    pplx::task_completion_event<std::string> tokenRead;
    data.session.accessTokenAsync().then([tokenRead](pplx::task<std::string> read) {
        try {
            tokenRead.set(read.get());
        } catch (...) {
            tokenRead.set_exception(std::current_exception());
        }
    });
    pplx::create_task(m_opened).then([tokenRead](pplx::task<bool>) {
        tokenRead.set_exception(std::make_exception_ptr(pplx::task_canceled()));
    });
    return pplx::create_task(tokenRead).then(
        [self, url](const std::string& accessToken) { return self->connect(url, accessToken); });
}

pplx::task<RealtimeNotificationHandle> RealtimeNotificationTaskImpl::connect(const std::string& url,
    const std::string& accessToken)
{
    const web::uri uri(to_string_t(url));
    // Other schemes are left to the library, which refuses them.
    const std::string scheme = to_utf8string(uri.scheme());
    if (scheme == "ws" || scheme == "wss")
        pipeline::checkBearerTransport(uri);

    ws::websocket_client_config config;
    config.headers().add(U("Authorization"), to_string_t("Bearer " + accessToken));
    auto client = std::make_shared<ws::websocket_callback_client>(config);
    // Before connecting: frames the service sends right after the handshake are held for the
    // caller, who installs its handlers only once it has the handle.
    RealtimeNotificationHandle handle(client);

    pplx::task_completion_event<bool> opened = m_opened;
    if (pplx::create_task(opened).is_done())
        throw pplx::task_canceled();
    pplx::task<void> connecting = client->connect(uri);
    connecting.then([opened, client](pplx::task<void> attempt) {
        try {
            attempt.get();
        } catch (...) {
            opened.set_exception(std::current_exception());
            return;
        }
        // Cancelled while connecting: nobody will get this connection.
        if (!opened.set(true))
            client->close().then([](pplx::task<void> closed) {
                try {
                    closed.get();
                } catch (...) {
                }
            });
    });
    return pplx::create_task(opened).then([handle](bool open) {
        if (!open)
            throw pplx::task_canceled();
        return handle;
    });
}

void RealtimeNotificationTaskImpl::onCancel()
{
    m_opened.set(false);
}

} // namespace zel::cloud::sdk
