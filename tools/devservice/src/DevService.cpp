#include "devservice/DevService.h"

#include "devservice/FileServer.h"

#include "Digests.h"
#include "NotificationChannel.h"
#include "RequestRouter.h"
#include "ReplyBuilder.h"
#include "ServedMetalinks.h"
#include "StateFile.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cpprest/filestream.h>
#include <cpprest/http_listener.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

namespace zel::devservice {

using namespace web::http;
using utility::conversions::to_string_t;
using utility::conversions::to_utf8string;

namespace {

const char* const listenHost = "127.0.0.1";
const std::string apiPrefix = "/v1";
const std::string picturesPrefix = "/static/";

// The extension is compared with its case, so "a.PNG" is sent as application/octet-stream.
std::string contentTypeOf(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".png")
        return "image/png";
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    return "application/octet-stream";
}

/// A port that was free on 127.0.0.1 a moment ago; the listener binds it right after.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("cannot create a socket");
    // The zeroed address leaves the port at 0, which asks the system to pick one; getsockname then
    // tells which it picked.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    if (port <= 0)
        throw std::runtime_error("cannot find a free port on 127.0.0.1");
    return port;
}

Incoming incomingOf(const http_request& request)
{
    Incoming incoming;
    incoming.method = to_utf8string(request.method());
    incoming.rawPath = to_utf8string(request.request_uri().path());
    const std::string& path = incoming.rawPath;
    // Only the part below the prefix is kept: "/v1/changelogs/X" becomes "/changelogs/X". The
    // slash is part of the comparison, so "/v1" and "/v10/a" give an empty path.
    incoming.path = path.compare(0, apiPrefix.size() + 1, apiPrefix + "/") == 0 ? path.substr(apiPrefix.size()) : "";
    for (const auto& [name, value] : request.headers()) {
        std::string key = to_utf8string(name);
        // Header names are case-insensitive in HTTP, so they are stored in lower case; lookups
        // such as "authorization" below rely on it.
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        incoming.headers[key] = to_utf8string(value);
    }
    if (auto found = incoming.headers.find("authorization"); found != incoming.headers.end()) {
        // The scheme must be exactly "Bearer " with its 7 characters; with anything else the
        // bearer stays empty.
        if (found->second.compare(0, 7, "Bearer ") == 0)
            incoming.bearer = found->second.substr(7);
    }
    if (auto found = incoming.headers.find("accept"); found != incoming.headers.end())
        incoming.wantsJson = found->second.find("application/json") != std::string::npos;
    return incoming;
}

RecordedRequest recordOf(const Incoming& incoming)
{
    // The record holds the body's size, not its bytes, so it must be made after the body has been
    // read.
    return RecordedRequest{incoming.method, incoming.rawPath, incoming.headers, incoming.body.size()};
}

/// The reply's body: its bytes, or its file streamed from disk.
void setBody(http_response& response, const Reply& reply)
{
    if (reply.bodyFile.empty()) {
        response.set_body(std::vector<unsigned char>(reply.body));
        response.headers().set_content_type(to_string_t(reply.contentType));
        return;
    }
    struct stat info {};
    // The size is needed up front because the stream is sent with a stated length. A missing file
    // throws, which send() turns into a 500.
    if (::stat(reply.bodyFile.c_str(), &info) != 0)
        throw std::runtime_error("the body file is gone");
    auto file = concurrency::streams::fstream::open_istream(reply.bodyFile, std::ios::in | std::ios::binary).get();
    response.set_body(file, static_cast<utility::size64_t>(info.st_size), to_string_t(reply.contentType));
}

} // namespace

class DevService::Listener {
public:
    Listener(DevService& service, const std::string& url)
        : m_service(service)
        , m_router(service.m_catalogue, service.m_tokens, service.m_productHintsFile, service.m_pictures)
        , m_work(boost::asio::make_work_guard(m_timers))
        , m_timerThread([this] { m_timers.run(); })
    {
        experimental::listener::http_listener_config config;
        if (!service.m_options.certificateFile.empty()) {
            const std::string certificate = service.m_options.certificateFile;
            const std::string key = service.m_options.privateKeyFile;
            // The paths are captured by value, so the callback does not depend on the
            // constructor's locals when it runs later.
            config.set_ssl_context_callback([certificate, key](boost::asio::ssl::context& context) {
                context.set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2
                    | boost::asio::ssl::context::no_sslv3);
                context.use_certificate_chain_file(certificate);
                context.use_private_key_file(key, boost::asio::ssl::context::pem);
            });
        }
        m_listener = std::make_unique<experimental::listener::http_listener>(to_string_t(url), config);
        m_listener->support([this](http_request request) { handle(request); });
    }

    // The order matters: closing the listener first stops new requests from reaching the timers,
    // then stop() makes run() return without waiting for timers still pending, so that join() can
    // finish. Errors from closing are swallowed because a destructor must not throw.
    ~Listener()
    {
        try {
            m_listener->close().wait();
        } catch (...) {
        }
        m_work.reset();
        m_timers.stop();
        m_timerThread.join();
    }

    // wait() rethrows a failure to bind, and start() relies on that to try another port.
    void open() { m_listener->open().wait(); }

private:
    void handle(http_request request)
    {
        Incoming incoming = incomingOf(request);
        // The body arrives asynchronously, so the request and its headers are captured by value.
        // The continuation takes the task itself, not its result, so that a failed read surfaces
        // at body.get() and is answered with a 500.
        request.extract_vector().then([this, request, incoming](pplx::task<std::vector<unsigned char>> body) mutable {
            try {
                incoming.body = body.get();
                answer(request, incoming);
            } catch (const std::exception&) {
                request.reply(status_codes::InternalError);
            }
        });
    }

    void answer(http_request request, const Incoming& incoming)
    {
        const std::string name = RequestRouter::endpointOf(incoming);
        // Control sees each request before the router does, under its endpoint name. A canned
        // reply replaces the router's answer entirely, and the delay applies to either.
        auto [delay, canned] = m_service.m_control.enter(name, recordOf(incoming));
        Reply reply = canned ? *canned : m_router.dispatch(name, incoming);
        sendWhenReleased(request, reply, name, delay);
    }

    // Held replies wait on the timer thread, never on a listener thread.
    void sendWhenReleased(http_request request, const Reply& reply, const std::string& name,
        std::chrono::milliseconds delay)
    {
        // Checks again every 2 ms until the endpoint is released. The delay starts only after
        // that: a reply held for 10 ms with a delay of 50 ms leaves after about 60 ms.
        if (m_service.m_control.repliesHeld(name)) {
            auto timer = std::make_shared<boost::asio::steady_timer>(m_timers, std::chrono::milliseconds(2));
            // The handler captures the timer's shared pointer, because destroying the timer when
            // this function returns would cancel the wait.
            timer->async_wait([this, timer, request, reply, name, delay](const boost::system::error_code&) {
                sendWhenReleased(request, reply, name, delay);
            });
            return;
        }
        if (delay.count() <= 0) {
            send(request, reply);
            return;
        }
        auto timer = std::make_shared<boost::asio::steady_timer>(m_timers, delay);
        timer->async_wait([timer, request, reply](const boost::system::error_code&) { send(request, reply); });
    }

    static void send(http_request request, const Reply& reply)
    {
        http_response response(static_cast<status_code>(reply.status));
        try {
            for (const auto& [name, value] : reply.headers)
                response.headers()[to_string_t(name)] = to_string_t(value);
            // HTTP allows no body with 304 and 204, so the reply's body is ignored for them.
            if (reply.status != status_codes::NotModified && reply.status != status_codes::NoContent)
                setBody(response, reply);
        } catch (const std::exception&) {
            // Starts over with an empty 500, so no header or partial body of the failed reply is
            // sent.
            response = http_response(status_codes::InternalError);
        }
        // sent.get() has to be called even though the result is not used: pplx ends the process
        // when a task's exception is never observed.
        request.reply(response).then([](pplx::task<void> sent) {
            try {
                sent.get();
            } catch (...) {
                // The client went away (time-out or cancellation); nothing to do.
            }
        });
    }

    DevService& m_service;
    RequestRouter m_router;
    // Members are built in this order. The thread runs m_timers at once, so the context and the
    // work guard must exist before it; without the guard run() would return immediately for lack
    // of work.
    boost::asio::io_context m_timers;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::thread m_timerThread;
    std::unique_ptr<experimental::listener::http_listener> m_listener;
};

DevService::DevService(Options options)
    : m_options(std::move(options))
    , m_catalogue(Catalogue::load(m_options.dataFile))
    , m_notifications(std::make_unique<NotificationChannel>(m_tokens, m_control))
    , m_filesFolder(m_options.filesFolder)
{
    // Runs after the catalogue is loaded, so users from the data file take precedence over kept
    // accounts with the same name or identifier.
    if (!m_options.stateFolder.empty()) {
        prepareStateFolder(m_options.stateFolder);
        m_catalogue.keepAccountsIn(m_options.stateFolder + "/accounts.json");
        m_tokens.keepIn(m_options.stateFolder + "/tokens.json");
    }
    if (m_filesFolder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp replaces the six X characters in place, so
        // pattern holds the real folder name afterwards.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmo-devservice-files-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder for the served files");
        m_filesFolder = pattern;
        m_ownsFilesFolder = true;
    }
}

DevService::~DevService()
{
    // Everything that serves from the folder is stopped before the folder is removed. Only a
    // folder made by the constructor is deleted, never one given in the options.
    stop();
    if (m_ownsFilesFolder) {
        std::error_code ignored;
        std::filesystem::remove_all(m_filesFolder, ignored);
    }
}

std::string DevService::baseUrl() const
{
    // The port in the URL is the one start() settled on, so the result is useful only after
    // start() has succeeded.
    const char* scheme = m_options.certificateFile.empty() ? "http" : "https";
    return std::string(scheme) + "://" + listenHost + ":" + std::to_string(m_port);
}

void DevService::start()
{
    // A second call while the listener is open does nothing.
    if (m_listener)
        return;
    startFiles();
    applyFileServerKnobs();
    // With port 0 another process may take the probed port before it is bound, so up to 20 fresh
    // ones are tried. A fixed port gets one attempt, since repeating it would ask for the same
    // port.
    const int attempts = m_options.port == 0 ? 20 : 1;
    std::string lastError;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        m_port = m_options.port == 0 ? freeLoopbackPort() : m_options.port;
        try {
            // m_port must be set before this, as baseUrl() reads it. The listener is kept in a
            // local until it has opened, so a set m_listener means that it is listening.
            auto listener = std::make_unique<Listener>(*this, baseUrl() + "/");
            listener->open();
            m_listener = std::move(listener);
            break;
        } catch (const std::exception& e) {
            lastError = e.what();
        }
    }
    if (m_listener) {
        try {
            m_notifications->start(m_options.notificationPort);
            return;
        } catch (const std::exception& e) {
            // Without notifications the service counts as not started: the listener is closed, and
            // the code below drops the files and reports this error.
            m_listener.reset();
            lastError = e.what();
        }
    }
    m_port = 0;
    m_files.reset();
    throw std::runtime_error("the development service could not listen on 127.0.0.1: " + lastError);
}

// Before the listener opens, so that no request sees the metalinks being built.
void DevService::startFiles()
{
    FileServer::Options options{m_filesFolder, m_options.filesPort, m_options.certificateFile,
        m_options.privateKeyFile};
    // Held in a local until the end, so if a later step throws, the server is destroyed and
    // m_files stays as it was.
    auto files = std::make_unique<FileServer>(options);
    files->start();
    m_catalogue.setMetalinks(buildServedMetalinks(m_catalogue.servedMetalinks, m_filesFolder, *files));
    m_productHintsFile = m_options.productHintsFile;
    // A file named in the options wins over the catalogue's. Only the catalogue's name is looked
    // up through servedFile, and a missing one stops the start.
    if (m_productHintsFile.empty() && !m_catalogue.productHints.empty()) {
        m_productHintsFile = servedFile(m_filesFolder, m_catalogue.productHints);
        if (m_productHintsFile.empty())
            throw std::runtime_error("the product-hints file " + m_catalogue.productHints + " is missing");
    }
    servePictures();
    // A download's size is its served file's: the samples made at build time are as large as the
    // build makes them, and the client plans disk space by this number.
    for (const Catalogue::ServedMetalink& entry : m_catalogue.servedMetalinks) {
        // file_size throws when the served file is missing, so such a metalink entry also stops
        // the start.
        const std::uint64_t size = std::filesystem::file_size(std::filesystem::path(m_filesFolder) / entry.file);
        for (auto& [type, artifacts] : m_catalogue.artifacts)
            for (auto& artifact : artifacts)
                for (auto& file : *artifact.mutable_files())
                    if (file.url() == entry.path)
                        file.set_filesize(size);
    }
    m_files = std::move(files);
}

// The pictures the catalogue's resources name by a path below "/static/", from the served folder
// or the samples made at build time; each record carries its file's MD5, as the service's does.
// A picture that neither has answers 404, as a missing one does on the real service.
void DevService::servePictures()
{
    // Cleared so that a restart does not keep pictures from the previous run.
    m_pictures.clear();
    for (Catalogue::Mapping& mapping : m_catalogue.resources) {
        for (auto& resource : *mapping.mutable_resources()) {
            const std::string& path = resource.value();
            if (path.compare(0, picturesPrefix.size(), picturesPrefix) != 0 || path == "/static/phints")
                continue;
            // Drops the leading slash: "/static/a.png" becomes "static/a.png", a path relative to
            // the served folder.
            const std::string relative = path.substr(1);
            // Keeps the lookup below the served folder. A plain name with two dots in a row, such
            // as "a..b.png", is passed over too.
            if (relative.find("..") != std::string::npos)
                continue;
            const std::string file = servedFile(m_filesFolder, relative);
            if (file.empty())
                continue;
            // A type given in the record wins over the one derived from the extension. The key
            // keeps its leading slash, as in the resource's value.
            m_pictures[path] = {file, resource.type().empty() ? contentTypeOf(path) : resource.type()};
            resource.set_md5(fileMd5Hex(file));
        }
    }
}

void DevService::stop()
{
    // The listener goes before the file server, so no request is taken while the files are going
    // down. Resetting an empty pointer does nothing, so the destructor can call this after an
    // explicit stop, and start() can run again afterwards.
    m_notifications->stop();
    m_listener.reset();
    m_files.reset();
}

std::string DevService::notificationUrl() const
{
    // The scheme is ws even when a certificate makes baseUrl() use https. The port is the
    // channel's own, not m_port.
    return std::string("ws://") + listenHost + ":" + std::to_string(m_notifications->port()) + "/notifications";
}

void DevService::pushNotification(const std::string& text)
{
    m_notifications->push(text);
}

void DevService::closeNotificationConnections()
{
    m_notifications->closeAll();
}

int DevService::openNotificationConnections() const
{
    return m_notifications->openConnections();
}

void DevService::closeNewNotificationConnections(bool close)
{
    m_notifications->closeNewConnections(close);
}

void DevService::pushOnNotificationHandshake(std::vector<std::string> frames)
{
    m_notifications->pushOnOpen(std::move(frames));
}

std::vector<std::string> DevService::notificationFramesReceived() const
{
    return m_notifications->receivedFrames();
}

} // namespace zel::devservice
