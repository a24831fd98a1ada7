/*
 * Turns each client call into one protobuf request to the daemon and a Task that yields the
 * checked and converted reply. A public method fills the message and names its time-out, expected
 * reply type and converter; request() binds these into a job, and start() posts it to m_pool. The
 * job sends over a REQ socket of its own to the in-process end of m_router, which passes the
 * message on to the daemon. Jobs share the context and the launcher through raw pointers, so they
 * must run while this Impl is alive.
 */
#include "ploom/ApplicationImpl.h"

#include "ploom/Conversions.h"
#include "ploom/Exception.h"
#include "ploom/ResponseParser.h"
#include "ploom/messenger/PLOOMMessengerException.h"
#include "ploom/messenger/ZMQConnection.h"

#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

namespace ploom {

namespace {

using Case = PloomMessage::MessageTypeCase;

// Unique among the client instances of the process: the address of the instance.
std::string frontEndEndpointOf(const void* instance)
{
    return "inproc://router.frontend"
        + std::to_string(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(instance)));
}

// Each request has a REQ socket of its own, and closed sockets are reaped in the background: a burst
// of requests from several callers can hold more than ZeroMQ's default of 1023 sockets at once. The
// limit must be set before the first socket is made.
zmq::context_t contextWithRoomForBursts()
{
    zmq::context_t context;
    context.set(zmq::ctxopt::max_sockets, 16384);
    return context;
}

} // namespace

// The factory and the router derive the same inproc name from this object's address, so request
// sockets reach this instance's router and no other. The name is fixed here, so the Impl must stay
// at its address. The router uses m_context at once, so the context has to be declared before it.
Application::Impl::Impl(const std::string& endpoint, PathProvider pathProvider)
    : m_context(contextWithRoomForBursts())
    , m_connectionFactory([frontEnd = frontEndEndpointOf(this)](zmq::context_t& context) {
        return std::make_shared<messenger::ZMQConnection>(context, frontEnd, ZMQ_REQ);
    })
    , m_router(m_context, frontEndEndpointOf(this), endpoint)
    , m_launcher(std::make_unique<utils::LaunchApplication>())
    , m_pathProvider(std::move(pathProvider))
{
}

Application::Impl::~Impl() = default;

// Builds the step that runs when a request times out: start the daemon's program and, if that
// worked, answer true so the messenger waits once more for the reply. The path is looked up now,
// on the thread that makes the request, while the launch itself happens later on the thread that
// runs the job.
messenger::TimeoutAction Application::Impl::timeoutAction()
{
    // The install file is read anew for every request; without a program there is nothing to start.
    std::string program;
    try {
        program = m_pathProvider();
    } catch (const std::exception&) {
        // An empty function means no action, so the time-out stands without a second wait.
        return {};
    }
    utils::ILaunchApplication* launcher = m_launcher.get();
    return [launcher, program] {
        try {
            launcher->launch(program);
            return true;
        } catch (const Exception&) {
            // A launch that failed leaves nothing worth waiting for, so the request ends with its
            // time-out instead of the launcher's error.
            return false;
        }
    };
}

namespace {

// The exchange and the reply checks, on the request's worker: the checked reply, or ploom::Exception.
PloomMessage exchange(const PloomMessage& message, const messenger::ConnectionFactory& factory,
    zmq::context_t& context, int timeoutMs, const messenger::TimeoutAction& action, Case expected)
{
    PloomMessage reply;
    try {
        reply = messenger::ZMQMessenger::request(
            message, factory, context, timeoutMs, action, Application::Impl::kRetryTimeoutMs);
    } catch (const messenger::PLOOMMessengerException& error) {
        // Only the text survives: callers see one exception type for time-outs and transport
        // failures, and need not know the messenger's own classes.
        throw Exception(error.what());
    }
    response_parser::checkReply(reply, expected);
    return reply;
}

} // namespace

namespace {

// One request's work and the promise it fulfils with the result or the failure.
template <typename T, typename Work>
class RequestJob final : public TaskPool::Job {
public:
    explicit RequestJob(Work work)
        : m_work(std::move(work)) {}
    // Can be called once per job; a second get_future() on the same promise throws
    // std::future_error.
    std::future<T> future() { return m_promise.get_future(); }

private:
    // Keeps the outcome inside the job and leaves the promise alone. TaskPool counts its worker as
    // idle between execute() and publish(), before the waiting caller can wake up.
    void execute() override
    {
        try {
            if constexpr (std::is_void_v<T>)
                m_work();
            else
                m_result.emplace(m_work());
        } catch (...) {
            // Everything is caught, because an exception leaving a pool thread would end the
            // process; publish() hands it to the reader instead.
            m_failure = std::current_exception();
        }
    }

    // Must follow execute(): without a stored failure, a non-void job reads m_result, which only a
    // finished m_work() has filled.
    void publish() override
    {
        if (m_failure)
            m_promise.set_exception(m_failure);
        else if constexpr (std::is_void_v<T>)
            m_promise.set_value();
        else
            m_promise.set_value(std::move(*m_result));
    }

    Work m_work;
    // The optional stays empty until the work succeeds, so T needs no default constructor. There
    // is no optional<void>, so a void job has an unused bool here.
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> m_result{};
    std::exception_ptr m_failure;
    std::promise<T> m_promise;
};

} // namespace

// Posts the work as a job and returns the Task that reads it. The pool and the TaskFuture both own
// the job, since a reader that asks early may claim and run it on its own thread instead of
// waiting for a worker.
template <typename T, typename Work>
Task<T> Application::Impl::start(std::uint64_t taskId, Work work)
{
    auto job = std::make_shared<RequestJob<T, Work>>(std::move(work));
    std::future<T> future = job->future();
    m_pool.post(job); // when this throws, nothing runs the request
    return Task<T>{taskId, TaskFuture<T>(std::move(future), std::move(job))};
}

// Common path of the calls whose failures reach the caller as exceptions. Convert receives a reply
// already checked to be of the expected type, so it can read that response without testing the
// case again.
template <typename T, typename Convert>
Task<T> Application::Impl::request(PloomMessage message, int timeoutMs, Case expected, Convert convert)
{
    // Read before the message is moved into the job below; afterwards the header may be gone.
    const std::uint64_t taskId = message.header().task_id();
    // One worker does the exchange, then the checks and the conversion of the reply.
    return start<T>(taskId,
        [message = std::move(message), factory = m_connectionFactory, context = &m_context, timeoutMs,
            action = timeoutAction(), expected, convert = std::move(convert)]() -> T {
            // The reply is a temporary that dies with this statement, so a converter has to return
            // a value, not a reference into the reply.
            return convert(exchange(message, factory, *context, timeoutMs, action, expected));
        });
}

void Application::Impl::openLoginCommand(const std::string& command)
{
    // Whatever listens on the daemon's port could answer here: only a web address or the daemon's
    // own program is opened, never another program or a document.
    bool allowed = utils::LaunchApplication::isWebAddress(command);
    // An empty command skips the refusal and goes on to launch(), which rejects it with its own
    // "no binary" text.
    if (!allowed && !command.empty()) {
        try {
            // The match is exact, so even another spelling of the same path is refused. When the
            // provider throws, allowed stays false and the command is refused too.
            allowed = command == m_pathProvider();
        } catch (const std::exception&) {
        }
    }
    if (!allowed && !command.empty())
        throw Exception("Failed to launch application: refused");
    m_launcher->launch(command);
}

// Also opens the command it receives, as part of the job. A refused or failed launch therefore
// shows up when the Task is read, not here.
Task<void> Application::Impl::getLoginUiCommand()
{
    PloomMessage message = createPloomMessage();
    // Calling the mutable accessor is what selects the request type in the message, even when the
    // request has no fields to fill.
    message.mutable_get_login_ui_command_request();
    return request<void>(std::move(message), kShortTimeoutMs, PloomMessage::kGetLoginUiCommandResponse,
        [this](const PloomMessage& reply) { openLoginCommand(reply.get_login_ui_command_response().command()); });
}

// Uses start() directly instead of request(), because here a time-out, an error reply or a wrong
// reply type is the answer false, not an exception. A ping that times out still runs the time-out
// action, so it can start the daemon.
Task<bool> Application::Impl::pingDaemon()
{
    PloomMessage message = createPloomMessage();
    message.mutable_daemon_ping_request();
    const std::uint64_t taskId = message.header().task_id();
    // The exchange and its answer on the same worker.
    return start<bool>(taskId,
        [message = std::move(message), factory = m_connectionFactory, context = &m_context,
            action = timeoutAction()] {
            try {
                exchange(message, factory, *context, kShortTimeoutMs, action, PloomMessage::kSuccessResponse);
                return true;
            } catch (const Exception&) {
                return false;
            }
        });
}

// False is the daemon's own answer about the API. A daemon that does not reply gives an exception
// through the Task, unlike in pingDaemon().
Task<bool> Application::Impl::pingClavoraApi()
{
    PloomMessage message = createPloomMessage();
    message.mutable_clavora_api_ping_request();
    return request<bool>(std::move(message), kLongTimeoutMs, PloomMessage::kStatusResponse,
        [](const PloomMessage& reply) { return reply.status_response().status(); });
}

// Tells whether the provider yields a non-empty path, without looking for a program there. It
// sends nothing, and a missing or unreadable install file counts as not installed.
bool Application::Impl::isDaemonInstalled()
{
    try {
        return !m_pathProvider().empty();
    } catch (...) {
        return false;
    }
}

// As in pingClavoraApi(), false comes from a status reply; an error reply becomes an exception.
Task<bool> Application::Impl::isLoggedIn()
{
    PloomMessage message = createPloomMessage();
    message.mutable_is_logged_in_request();
    return request<bool>(std::move(message), kLongTimeoutMs, PloomMessage::kStatusResponse,
        [](const PloomMessage& reply) { return reply.status_response().status(); });
}

// The success reply carries nothing to convert, so a Task that ends without an exception means the
// login worked. Rejected credentials reported as authentication_failed arrive as
// NotLoggedInException. The credentials are copied into the message, so the caller's object need
// not outlive this call.
Task<void> Application::Impl::login(const Credentials& credentials)
{
    PloomMessage message = createPloomMessage();
    auto* login = message.mutable_login_request();
    login->set_username(credentials.username);
    login->set_password(credentials.password);
    return request<void>(
        std::move(message), kLongTimeoutMs, PloomMessage::kSuccessResponse, [](const PloomMessage&) {});
}

Task<void> Application::Impl::logout()
{
    PloomMessage message = createPloomMessage();
    message.mutable_logout_request();
    return request<void>(
        std::move(message), kShortTimeoutMs, PloomMessage::kSuccessResponse, [](const PloomMessage&) {});
}

Task<SoundSearchResponse> Application::Impl::soundSearch(const SoundSearchRequest& search)
{
    // Converted on the caller's thread: criteria out of range fail here, before anything is sent.
    auto converted = toProto(search);
    PloomMessage message = createPloomMessage();
    *message.mutable_sound_search_request() = std::move(converted);
    return request<SoundSearchResponse>(std::move(message), kLongTimeoutMs, PloomMessage::kSoundSearchResponse,
        [](const PloomMessage& reply) { return fromProto(reply.sound_search_response()); });
}

Task<std::string> Application::Impl::getDownloadPath()
{
    PloomMessage message = createPloomMessage();
    message.mutable_get_download_path_request();
    return request<std::string>(std::move(message), kShortTimeoutMs, PloomMessage::kGetDownloadPathResponse,
        [](const PloomMessage& reply) { return reply.get_download_path_response().download_path(); });
}

Task<std::string> Application::Impl::soundDownloadUrl(std::uint64_t id)
{
    PloomMessage message = createPloomMessage();
    message.mutable_sound_download_url_request()->set_id(id);
    return request<std::string>(std::move(message), kLongTimeoutMs, PloomMessage::kSoundDownloadUrlResponse,
        [](const PloomMessage& reply) { return reply.sound_download_url_response().url(); });
}

// The result is the path given in the reply, not the XML text itself.
Task<std::string> Application::Impl::downloadProductInfoXml()
{
    PloomMessage message = createPloomMessage();
    message.mutable_download_product_info_xml_request();
    return request<std::string>(std::move(message), kLongTimeoutMs, PloomMessage::kDownloadProductInfoXmlResponse,
        [](const PloomMessage& reply) { return reply.download_product_info_xml_response().path(); });
}

Task<std::vector<std::string>> Application::Impl::syncEvents(const SyncEventsRequest& sync)
{
    PloomMessage message = createPloomMessage();
    auto* events = message.mutable_sync_events_request();
    events->set_upid(sync.upid);
    events->set_num_sync_events(sync.numSyncEvents);
    events->set_remove_sync_events(sync.removeSyncEvents);
    return request<std::vector<std::string>>(std::move(message), kLongTimeoutMs,
        PloomMessage::kSyncEventsResponse, [](const PloomMessage& reply) {
            const auto& paths = reply.sync_events_response().modified_paths();
            return std::vector<std::string>(paths.begin(), paths.end());
        });
}

Task<std::string> Application::Impl::syncApplication(const SyncApplicationRequest& sync)
{
    PloomMessage message = createPloomMessage();
    auto* application = message.mutable_sync_application_request();
    application->set_upid(sync.upid);
    application->set_executable_path(sync.executablePath);
    return request<std::string>(std::move(message), kShortTimeoutMs, PloomMessage::kSyncApplicationResponse,
        [](const PloomMessage& reply) { return reply.sync_application_response().download_path(); });
}

} // namespace ploom
