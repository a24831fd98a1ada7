// Before the service client: its "U" macro breaks Qt Concurrent's templates.
#include <QtConcurrent>

#include "VelmoApiDefaultImplementation.h"

#include "RequestResults.h"
#include "VelmoApi.h"
#include "AccountLoggingCategories.h"
#include "ClientBuildSettings.h"

#include "sdk/ApiException.h"
#include "sdk/ErrorCodes.h"
#include "sdk/HttpStatusCodeException.h"

#include <QDebug>

#include <exception>
#include <optional>

namespace zel::cloud::client {

namespace {

// Used for the metalink file alone; the other requests call makeClient without an argument and
// take its default.
constexpr std::int64_t kMetalinkTimeout = 10000000;

QString upidText(const commons::UPID& upid) { return QString::fromStdString(upid.toString()); }

// Runs a sign-in or an account creation; on a service failure logs it and gives the result for
// the failure signal. A cancellation passes on: it is silent.
template <typename Request, typename Outcome>
std::optional<VelmoApi::Result> failureOf(const char* failedText, Request request, Outcome noteOutcome)
{
    // The success is noted after request has returned, so after the signals it emits itself.
    // ApiException derives from sdk::Exception and must be caught first, or its failures would be
    // turned into a result by exceptionResult instead of apiErrorResult.
    try {
        request();
        noteOutcome(nullptr);
        return std::nullopt;
    } catch (const sdk::ApiException& e) {
        qCDebug(logLogin) << failedText << textOf(e);
        noteOutcome(&e);
        return apiErrorResult(e);
    } catch (const sdk::Exception& e) {
        if (isCancellation(e))
            throw;
        qCDebug(logLogin) << failedText << textOf(e);
        noteOutcome(&e);
        return exceptionResult(e);
    }
}

} // namespace

VelmoApiDefaultImplementation::VelmoApiDefaultImplementation(VelmoApi& api, Configuration* configuration)
    : m_api(api)
    , m_configuration(configuration)
    , m_notificationConnection(std::make_shared<sdk::RealtimeNotificationHandle>())
    , m_connectionReplaced(std::make_shared<std::atomic<bool>>(false))
    , m_lifetime(std::make_shared<Lifetime>())
{
    // Set before any request can run. The Lifetime object is shared, so it can outlast this one,
    // and its owner then tells a holder whether this object still exists.
    m_lifetime->owner = this;
}

VelmoApiDefaultImplementation::~VelmoApiDefaultImplementation()
{
    {
        // Under the mutex, so that code holding it sees either a live owner or null, and the
        // destructor waits until such code is finished.
        std::lock_guard<std::mutex> lock(m_lifetime->mutex);
        m_lifetime->owner = nullptr;
    }
    // The queued work captures this, so it must be over before the members go. Work that has not
    // started is dropped, work already running is waited for; cancelling it is the task of
    // cancelAllTasks.
    m_pool.clear();
    m_pool.waitForDone();
}

void VelmoApiDefaultImplementation::noteOutcome(const sdk::Exception* failure)
{
    // No failure, a service error and an HTTP status all mean that the service answered, even if
    // it refused the request. Only a network error counts as not reached. Another code, such as
    // TokenExpiredCode, proves neither and leaves the last outcome as it is.
    if (!failure || failure->code == sdk::ApiErrorCode || failure->code == sdk::HttpStatusCode)
        m_api.noteServiceReached(true);
    else if (failure->code == sdk::NetworkErrorCode)
        m_api.noteServiceReached(false);
}

// The start methods ask this inside their work, on the pool thread, so a logOut that comes while a
// request is still queued also stops it. Each caller decides what a request that was not sent
// reports.
bool VelmoApiDefaultImplementation::signedOut(const char* request)
{
    if (!m_loggedOut)
        return false;
    qCDebug(logLogin) << "Not sent while signed out:" << request;
    return true;
}

void VelmoApiDefaultImplementation::run(std::function<void()> work)
{
    // The work is moved into the pool's own copy and outlives the call, so callers must capture
    // their arguments by value.
    QtConcurrent::run(&m_pool, [work = std::move(work)] {
        try {
            work();
        } catch (...) {
            qDebug() << "Request cancelled";
        }
    });
}

sdk::Client VelmoApiDefaultImplementation::makeClient(std::int64_t timeout) const
{
    // A new snapshot for each client lets changed connection settings take effect with the next
    // request. The timeout is set on this local copy, so it applies to this one client.
    ConnectionConfiguration::Snapshot snapshot = m_configuration.snapshot();
    snapshot.settings.timeout = timeout;
    return sdk::Client(std::move(snapshot.appToken), std::move(snapshot.settings));
}

void VelmoApiDefaultImplementation::setSession(const sdk::Session& session)
{
    // Session and flag change together under the mutex, here and in logOut, so that the two
    // writers cannot leave the session of one with the flag of the other.
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_session = session;
    m_loggedOut = false;
}

void VelmoApiDefaultImplementation::startAccountCreation(
    const QString& email, const QString& password, const QString&, const QString&)
{
    // A new account is signed in at once: the reply is a session, so success gives
    // createAccountResult with the default status 0 and then loginResult. A failure gives
    // createAccountResult alone, not loginFailure.
    run([this, email, password] {
        sdk::AccountCreationData data;
        // The service's repeat fields are filled from the same input, so comparing two entries
        // typed by the user cannot happen here.
        data.email = data.email_repeat = email.toStdString();
        data.password = data.password_repeat = password.toStdString();
        data.country = "ZZ";
        data.language = "en";
        const auto failed = failureOf(
            "Account creation failed:", [&] {
            auto task = makeClient().createAccount(data);
            // Registered before the result is asked for, so that cancelAllTasks can reach the task
            // while this thread waits for it. The other pool requests keep the same order.
            m_registry.add(task);
            const sdk::Session session = task->result();
            // Stored before the signals go out, so that a receiver which starts a request in
            // answer to them finds the new session and is not taken for signed out.
            setSession(session);
            emit m_api.createAccountResult(VelmoApi::Result{});
            emit m_api.loginResult(email, password, QString::fromStdString(session.refreshToken())); }, [this](const sdk::Exception* e) { noteOutcome(e); });
        if (failed)
            emit m_api.createAccountResult(*failed);
    });
}

void VelmoApiDefaultImplementation::startLogIn(const QString& username, const QString& password)
{
    run([this, username, password] {
        // The user name only: a password never reaches the log.
        qCDebug(logLogin) << "Logging in " << username;
        // Follows the path of the account creation, but reports a failure through loginFailure,
        // with the message and field errors that failureOf gathered.
        const auto failed = failureOf(
            "Login failed:", [&] {
            auto task = makeClient().logIn(sdk::LogInData{username.toStdString(), password.toStdString()});
            m_registry.add(task);
            const sdk::Session session = task->result();
            qCDebug(logLogin) << "Login successful";
            setSession(session);
            emit m_api.loginResult(username, password, QString::fromStdString(session.refreshToken())); }, [this](const sdk::Exception* e) { noteOutcome(e); });
        if (failed)
            emit m_api.loginFailure(*failed);
    });
}

void VelmoApiDefaultImplementation::startTokenLogIn(const QString& refreshToken)
{
    run([this, refreshToken] {
        qCDebug(logLogin) << "Starting token login.";
        // Does not use failureOf, because a failure here is reported with status 1 alone; the text
        // goes to the log and not to the receiver.
        try {
            auto task = makeClient().refreshToken(refreshToken.toStdString());
            m_registry.add(task);
            const sdk::Session session = task->result();
            qCDebug(logLogin) << "Token login successful.";
            noteOutcome(nullptr);
            setSession(session);
            // User name and password are empty, as a token sign-in knows neither. The refresh
            // token is the one of the new session, not the one passed in, so receivers should keep
            // this one.
            emit m_api.loginResult(QString(), QString(), QString::fromStdString(session.refreshToken()));
        } catch (const sdk::Exception& e) {
            if (isCancellation(e))
                throw;
            qCDebug(logLogin) << "Token login failed." << textOf(e);
            noteOutcome(&e);
            VelmoApi::Result result;
            result.status = 1;
            emit m_api.loginFailure(result);
        }
    });
}

void VelmoApiDefaultImplementation::logOut()
{
    {
        // Works locally, without a request to the service. The lock ends before the signal, which
        // is emitted on the caller's thread: a directly connected slot that changes the session
        // again would otherwise block on the same mutex.
        std::lock_guard<std::mutex> lock(m_sessionMutex);
        m_session = sdk::Session();
        m_loggedOut = true;
    }
    emit m_api.userLoggedOut();
}

void VelmoApiDefaultImplementation::startProductInfoDownload(const QString& targetFilePath, const QString& knownEtag)
{
    run([this, targetFilePath, knownEtag] {
        // Starts with status 2, so that each way out of the try block without an answer reports a
        // failed download.
        VelmoApi::DownloadResult result;
        try {
            sdk::DownloadRequest request;
            request.compression = 1;
            request.filePath = targetFilePath.toStdString();
            // The tag of the file already held lets the service answer NotModified, which becomes
            // status 1; Downloaded becomes 0 and any other answer 2.
            request.eTag = knownEtag.toStdString();
            auto task = makeClient().download(request);
            m_registry.add(task);
            const sdk::DownloadResponse response = task->result();
            result.status = response.status == sdk::DownloadResponse::Downloaded ? 0
                : response.status == sdk::DownloadResponse::NotModified          ? 1
                                                                                 : 2;
            result.filePath = QString::fromStdString(response.filePath);
            result.eTag = QString::fromStdString(response.eTag);
        } catch (const sdk::ApiException& e) {
            qCritical() << "Exception: " << QString::fromStdString(e.errorId) << ": " << textOf(e);
            // Drops what may have been filled in before the exception, so a failure carries status
            // 2 with no path and no tag.
            result = VelmoApi::DownloadResult{};
        } catch (const std::exception& e) {
            qCritical() << "Exception: " << QString::fromUtf8(e.what());
            result = VelmoApi::DownloadResult{};
        }
        emit m_api.productInfoDownloadResult(result);
    });
}

// Runs either form of the metadata request and returns whether it succeeded. The success signal is
// emitted by request itself, the failure signal by the caller, since the two forms have different
// ones. A cancellation is not rethrown here: it returns false like other failures.
template <typename Request>
bool VelmoApiDefaultImplementation::retrieveDownloadInformation(const commons::UPID& upid, Request request)
{
    QString text;
    bool expired = false;
    try {
        request();
        noteOutcome(nullptr);
        return true;
    } catch (const sdk::Exception& e) {
        // Only the service client's plain failure carries this code (a service error has 0, an
        // HTTP status 3): the session could not be refreshed, so the user is signed out.
        expired = e.code == sdk::TokenExpiredCode;
        text = textOf(e);
        noteOutcome(&e);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    }
    qCWarning(logDownloadMetadataRetrieval) << "Could not retrieve download metadata for " + upidText(upid) + ": " + text;
    // Comes before the caller's own failure signal, so an expired session gives loginFailure first
    // and then the failed retrieval.
    if (expired) {
        VelmoApi::Result result;
        result.status = 1;
        result.message = text;
        emit m_api.loginFailure(result);
    }
    return false;
}

void VelmoApiDefaultImplementation::startProductDownloadInformationRetrieval(
    const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type)
{
    run([this, upid, type] {
        // When signed out, the && skips the request and done is false, so the receiver still gets
        // a failure signal and need not wait in vain.
        const bool done = !signedOut("download information") && retrieveDownloadInformation(upid, [&] {
            auto task = makeClient().productDownloadMetadata({type, upid}, m_session);
            m_registry.add(task);
            const std::vector<sdk::ProductDownloadMetadata> metadata = task->result();
            emit m_api.productDownloadInformationRetrievalResult(
                upid, type, QVector<sdk::ProductDownloadMetadata>(metadata.begin(), metadata.end()));
        });
        if (!done)
            emit m_api.productDownloadInformationRetrievalFailure(upid, type);
    });
}

void VelmoApiDefaultImplementation::startProductDownloadInformationRetrievalAsJson(
    const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type)
{
    run([this, upid, type] {
        const bool done = !signedOut("download information") && retrieveDownloadInformation(upid, [&] {
            auto task = makeClient().productDownloadMetadataAsJson({type, upid}, m_session);
            m_registry.add(task);
            // The reply is handed on as the text received, without being converted into metadata
            // objects; otherwise this works like the typed form above.
            emit m_api.productDownloadInformationRetrievalJsonResult(upid, type, task->result());
        });
        if (!done)
            emit m_api.productDownloadInformationRetrievalJsonFailure(upid, type);
    });
}

void VelmoApiDefaultImplementation::startAllProductResourcesRetrieval()
{
    run([this] {
        try {
            // Needs no session, so it also runs while signed out.
            auto task = makeClient().allResources();
            m_registry.add(task);
            const auto resources = task->result();
            noteOutcome(nullptr);
            emit m_api.allProductResourcesRetrievalResult(resources);
        } catch (const sdk::Exception& e) {
            if (isCancellation(e))
                throw;
            noteOutcome(&e);
            qCWarning(logProductResourcesProcessing) << "Could not retrieve resources" << textOf(e);
            emit m_api.allProductResourcesRetrievalFailure();
        }
    });
}

void VelmoApiDefaultImplementation::startOwnedProductsRetrieval()
{
    run([this] {
        // Not sending says nothing about the service, so the failure is signalled without
        // noteOutcome.
        if (signedOut("owned products")) {
            emit m_api.ownedProductsRetrievalFailure();
            return;
        }
        try {
            auto task = makeClient().ownedProducts(m_session);
            m_registry.add(task);
            const auto products = task->result();
            noteOutcome(nullptr);
            emit m_api.ownedProductsRetrievalResult(products);
        } catch (const sdk::Exception& e) {
            if (isCancellation(e))
                throw;
            noteOutcome(&e);
            qCCritical(logOwnedProductsRetrieval) << "Exception: " << textOf(e);
            emit m_api.ownedProductsRetrievalFailure();
        }
    });
}

void VelmoApiDefaultImplementation::startChangelogRetrieval(
    const commons::UPID& upid, const commons::VersionNumber& fromVersion, const commons::VersionNumber& toVersion)
{
    qDebug() << "startChangelogRetrieval" << upidText(upid) << QString::fromStdString(fromVersion.toString(3))
             << QString::fromStdString(toVersion.toString(3));
    run([this, upid, fromVersion, toVersion] {
        try {
            auto task = makeClient().changelog({upid, fromVersion, toVersion});
            m_registry.add(task);
            const sdk::Changelog changelog = task->result();
            // A reply for another product is thrown into the handler below and so becomes an
            // ordinary failure. Both signals carry the product and the two versions, by which
            // receivers can match answers to several requests.
            if (changelog.upid != upid)
                throw std::runtime_error("Changelog retrieval: UPIDs don't match");
            emit m_api.changelogRetrievalResult(upid, fromVersion, toVersion, QString::fromStdString(changelog.html));
        } catch (const std::exception& e) {
            qCDebug(logChangelog) << "Exception: " << QString::fromUtf8(e.what());
            emit m_api.changelogRetrievalFailure(upid, fromVersion, toVersion);
        }
    });
}

void VelmoApiDefaultImplementation::startFeatureTogglesRetrieval()
{
    run([this] {
        // Neither a signed-out client nor a failed request gives a signal here: receivers hear of
        // toggles only on success and must manage without them until then.
        if (signedOut("feature toggles"))
            return;
        try {
            auto task = makeClient().featureToggles(clientProductId(), m_session);
            m_registry.add(task);
            const sdk::FeatureToggles toggles = task->result();
            VelmoApi::FeatureToggles converted;
            for (const auto& [key, value] : toggles)
                converted.insert(QString::fromStdString(key), QString::fromStdString(value));
            emit m_api.featureTogglesRetrievalResult(converted);
        } catch (const std::exception& e) {
            qCDebug(logChangelog) << "Exception while retrieving toggles: " << QString::fromUtf8(e.what());
        }
    });
}

// Reaches only tasks that are registered already; work still queued in the pool has no task yet
// and is dropped by the destructor at the latest.
void VelmoApiDefaultImplementation::cancelAllTasks() { m_registry.cancelAll(); }

// Unlike the start methods it runs on the caller's thread and returns the outcome, so the caller
// waits for the whole request. The task is not registered, so cancelAllTasks does not reach it.
// Exceptions other than the service client's pass on to the caller.
MetalinkFileResult VelmoApiDefaultImplementation::downloadMetalinkFile(const std::string& metalinkUrl)
{
    MetalinkFileResult result;
    if (signedOut("metalink")) {
        result.errorMessage = "Not signed in";
        return result;
    }
    try {
        auto task = makeClient(kMetalinkTimeout).metalinkFile(metalinkUrl, m_session);
        result.metalink = task->result();
        noteOutcome(nullptr);
    } catch (const sdk::Exception& e) {
        noteOutcome(&e);
        // An expired session is also announced to the sign-in side, while the caller still gets
        // its error in the result.
        if (e.code == sdk::TokenExpiredCode)
            emit m_api.loginFailure(exceptionResult(e));
        qCritical() << "Exception: " << textOf(e);
        result.metalink.clear();
        result.errorMessage = e.text;
        // Lets the caller tell a missing connection (1) from a refusal or another error (0).
        result.networkError = e.code == sdk::NetworkErrorCode ? 1 : 0;
    }
    return result;
}

} // namespace zel::cloud::client
