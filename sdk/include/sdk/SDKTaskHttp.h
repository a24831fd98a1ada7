#pragma once

#include "sdk/ConnectionSettings.h"
#include "sdk/ErrorCodes.h"
#include "sdk/Exception.h"
#include "sdk/HttpStatusCodeException.h"
#include "sdk/RequestPipeline.h"
#include "sdk/SDKTaskImpl.h"
#include "sdk/Session.h"
#include "sdk/TaskOutcome.h"

#include <cpprest/http_client.h>
#include <pplx/pplxtasks.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::cloud::sdk {

/// One HTTP call of the account service, run as a chain of asynchronous steps: build the request,
/// send it, sort the reply by status, convert the body; a retry step maps failures to the
/// client's exceptions and refreshes an expired session token once.
///
/// Created only with std::make_shared; the chain holds shared references, so the task lives until
/// its chain has ended. The factory calls start(); callers then wait with result(), may cancel()
/// and may set one on-done callback.
template <typename Req, typename Resp>
class SDKTaskHttp : public SDKTaskImpl<Req, Resp>,
                    public std::enable_shared_from_this<SDKTaskHttp<Req, Resp>>,
                    public TaskOutcome<Resp> {
public:
    SDKTaskHttp(const ConnectionSettings& settings, std::string token, std::string path)
        : settings(settings)
        , token(std::move(token))
        , path(std::move(path))
    {
    }
    SDKTaskHttp(const SDKTaskHttp&) = delete;
    SDKTaskHttp& operator=(const SDKTaskHttp&) = delete;

    /// Starts the first attempt and returns at once.
    void start(Req request)
    {
        auto self = this->shared_from_this();
        this->attachOnDone(run(std::move(request)), self);
    }

    /// Starts the first attempt with the access token of `session` (set before): while a refresh
    /// of that session runs, the wait for its token holds no thread and a cancel ends it.
    void startForSession(Req request)
    {
        auto self = this->shared_from_this();
        const Session shared = *session;
        pplx::task<Resp> chain =
            pipeline::endOnCancel(shared.accessTokenAsync(), cancellationSource.get_token())
                .then([self, request](std::string current) {
                    self->token = current;
                    return self->run(request);
                });
        this->attachOnDone(chain, self);
    }

    /// Cancels the running attempt and any later one; harmless in every state.
    void cancel()
    {
        std::lock_guard<std::mutex> lock(this->mutex);
        cancellationSource.cancel();
    }

protected:
    virtual std::vector<unsigned char> requestBody(const Req& request) = 0;
    virtual void prepareRequest(web::http::http_request& request)
    {
        pipeline::setCommonHeaders(request, settings, token);
    }
    virtual void configureClient(web::http::client::http_client_config&) {}
    virtual pplx::task<Resp> handleResponse(web::http::http_response response) = 0;
    /// Called by the retry step when an attempt has failed, whatever the cause (transport, server
    /// error, cancellation, a failed conversion), before the failure is mapped; releases what the
    /// attempt left behind. Must not throw.
    virtual void attemptFailed() {}

    /// Builds one attempt; called by start and, after a token refresh, by the retry step.
    pplx::task<Resp> run(Req request)
    {
        requestData = request;
        pplx::cancellation_token cancelToken = cancellationSource.get_token();
        auto self = this->shared_from_this();
        pplx::task<Resp> attempt = pplx::create_task(
            [self, request, cancelToken] { return self->send(request, cancelToken); },
            pplx::task_options(cancelToken));
        return attempt.then([self](pplx::task<Resp> finishedAttempt) { return self->finishRequest(finishedAttempt); });
    }

    pplx::task<Resp> send(const Req& request, pplx::cancellation_token cancelToken)
    {
        // The body first: its checks (changelog range, metalink path) report before any URI work.
        std::vector<unsigned char> body = requestBody(request);
        web::uri uri = pipeline::buildRequestUri(settings, path);
        pipeline::checkBearerTransport(uri);

        // The body before the headers: a byte body brings its own default "Content-Type", which
        // the headers then replace or remove.
        web::http::http_request httpRequest;
        httpRequest.set_body(std::move(body));
        prepareRequest(httpRequest);

        web::http::client::http_client_config config = pipeline::makeClientConfig(settings);
        configureClient(config);
        auto client = std::make_shared<web::http::client::http_client>(uri, config);

        auto self = this->shared_from_this();
        return client->request(httpRequest, cancelToken).then([self, client](web::http::http_response response) {
            if (response.status_code() / 100 == 5)
                throw HttpStatusCodeException(response.status_code());
            return self->handleResponse(response);
        });
    }

    /// The retry step: passes a success through, refreshes and resends on an expired session
    /// token, maps every other failure.
    pplx::task<Resp> finishRequest(pplx::task<Resp> attempt)
    {
        try {
            attempt.get();
            return attempt;
        } catch (const Exception& e) {
            attemptFailed();
            if (e.code == TokenExpiredCode)
                return refreshAndRetry(e);
            throw;
        } catch (...) {
            attemptFailed();
            pipeline::rethrowAsServiceError(std::current_exception());
        }
    }

    /// At most one resend per request. A session whose refresh token is empty cannot be
    /// refreshed, so the expiry passes on without a network call. No step blocks a thread of
    /// the task runtime: waiting for another request's refresh is asynchronous, and a cancel
    /// ends that wait (and the wait for this request's own refresh) at once.
    pplx::task<Resp> refreshAndRetry(const Exception& expired)
    {
        if (session == nullptr || resent)
            throw expired;
        Session shared = *session;
        auto self = this->shared_from_this();
        const pplx::cancellation_token cancelToken = cancellationSource.get_token();
        return pipeline::endOnCancel(shared.accessTokenAsync(), cancelToken)
            .then([self, shared, expired, cancelToken](std::string current) {
                Session handle = shared;
                if (self->token == current) {
                    if (handle.refreshToken().empty())
                        throw expired;
                    if (handle.beginRefresh()) {
                        // The refresh belongs to the session: it ends and stores its tokens even
                        // when this request is cancelled meanwhile.
                        pplx::task<void> refresh =
                            pipeline::startTokenRefresh(self->settings, handle.refreshToken())
                                .then([handle](pplx::task<Session> refreshed) {
                                    Session target = handle;
                                    try {
                                        Session fresh = refreshed.get();
                                        target.setTokens(fresh.accessToken(), fresh.refreshToken());
                                    } catch (...) {
                                        target.setTokens(std::string(), std::string());
                                        throw;
                                    }
                                });
                        return pipeline::endOnCancel(refresh, cancelToken).then([self, handle, expired] {
                            return self->resendWithCurrentToken(handle, expired);
                        });
                    }
                }
                return self->resendWithCurrentToken(handle, expired);
            });
    }

    pplx::task<Resp> resendWithCurrentToken(const Session& shared, const Exception& expired)
    {
        auto self = this->shared_from_this();
        return pipeline::endOnCancel(shared.accessTokenAsync(), cancellationSource.get_token())
            .then([self, expired](std::string current) {
                self->token = current;
                if (current.empty())
                    throw expired;
                self->resent = true;
                return self->run(self->requestData);
            });
    }

    /// Reads the whole body; 200 goes to the success conversion, anything else to the error
    /// conversion, which always throws.
    template <typename Convert, typename ConvertError>
    static pplx::task<Resp> convertBody(web::http::http_response response, Convert convert, ConvertError convertError)
    {
        const bool success = response.status_code() == web::http::status_codes::OK;
        return response.extract_vector().then([success, convert, convertError](std::vector<unsigned char> body) {
            if (!success)
                convertError(body);
            return convert(body);
        });
    }

public:
    Req requestData{};
    pplx::cancellation_token_source cancellationSource;
    ConnectionSettings settings;
    std::string token;
    std::string path;
    /// The caller's session object (not owned); read again by every refresh-and-retry.
    Session* session = nullptr;

private:
    bool resent = false;
};

} // namespace zel::cloud::sdk
