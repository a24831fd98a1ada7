/*
 * Serves many connections from one thread by polling. work() lists the listener and the
 * connections that want to read or write, waits for them, lets the ready ones process their input,
 * accepts a newcomer and then removes what is closed or has stalled. The server owns its
 * Connection objects through connections_ and deletes them on eviction, on closing and at the end.
 * XmlHttpServer supplies the kind of connection and registers the XML-RPC handler.
 */
#include "anyrpc/server.h"

#include <algorithm>

namespace anyrpc {

Server::Server()
    : listener_(std::make_unique<TcpSocket>()) {}

Server::~Server()
{
    closeConnections();
}

void Server::closeConnections()
{
    for (Connection* connection : connections_)
        delete connection;
    connections_.clear();
}

bool Server::bindAndListen(int port, int backlog)
{
    port_ = port;
    listener_ = std::make_unique<TcpSocket>();
    // Loopback only: the server runs keywords that sign in, install software and quit the
    // client, without any authentication.
    if (!listener_->isValid() || !listener_->setNonBlocking() || !listener_->setReuseAddress()
        || !listener_->bindLoopback(static_cast<unsigned short>(port)) || !listener_->listen(backlog)) {
        listener_->close();
        return false;
    }
    return true;
}

// Asks the socket rather than port_, as binding to port 0 lets the system choose the number.
unsigned short Server::port() const { return listener_ && listener_->isValid() ? listener_->localPort() : 0; }

void Server::addHandler(ContentHandler handler, const std::string& requestType, const std::string& responseType)
{
    handlers_.push_back({std::move(handler), requestType, responseType, requestType.empty()});
}

void ServerST::acceptConnection()
{
    const zel::os::SocketHandle accepted = listener_->accept();
    if (accepted == zel::os::invalidSocket)
        return;
    // Makes room by closing the idle connection with the oldest activity: of idle ones last active
    // at 100 and 250, the one at 100 goes. If none is idle, the newcomer is closed instead.
    while (connections_.size() >= maxConnections_) {
        auto oldest = connections_.end();
        for (auto it = connections_.begin(); it != connections_.end(); ++it) {
            if ((*it)->isIdle() && (oldest == connections_.end() || (*it)->getLastActivity() < (*oldest)->getLastActivity()))
                oldest = it;
        }
        if (oldest == connections_.end()) {
            zel::os::closeSocket(accepted);
            return;
        }
        delete *oldest;
        connections_.erase(oldest);
    }
    connections_.push_back(createConnection(accepted));
}

// A negative time runs until exit_ is set or waiting fails, and 0 makes a single pass.
void ServerST::work(int milliseconds)
{
    const std::int64_t start = monotonicMilliseconds();
    inWork_ = true;
    std::vector<zel::os::SocketInterest> interests;
    std::vector<Connection*> polled;
    for (;;) {
        interests.clear();
        polled.clear();
        const bool listening = listener_ && listener_->isValid();
        if (listening)
            interests.push_back({listener_->handle(), true, false});
        std::int64_t now = monotonicMilliseconds();
        // After exit() a call makes one pass that does not wait.
        std::int64_t wait = exit_ ? 0 : milliseconds < 0 ? -1
                                                         : std::max<std::int64_t>(0, start + milliseconds - now);
        for (Connection* connection : connections_) {
            const bool read = connection->wantsRead();
            const bool write = connection->wantsWrite();
            if (connection->holdsPartialRequest()) {
                // The wait must end when a half-sent request runs out of time. Started at 1000
                // with a limit of 5000, at 4000 it has 2000 left: an endless wait becomes 2000,
                // one of 500 stays.
                const std::int64_t left = std::max<std::int64_t>(0, connection->requestStarted() + stalledTimeout_ - now);
                wait = wait < 0 ? left : std::min(wait, left);
            }
            if (read || write) {
                interests.push_back({connection->getSocket().handle(), read, write});
                // polled and interests grow together, so entry i here matches entry i of
                // interests, plus one if the listener comes first.
                polled.push_back(connection);
            }
        }
        const int ready = zel::os::waitSockets(interests, static_cast<int>(wait));
        if (ready < 0)
            break;
        const std::size_t first = listening ? 1 : 0;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            const zel::os::SocketInterest& interest = interests[first + i];
            if (!interest.readable && !interest.writable)
                continue;
            // An AnyRpcException costs the connection that raised it and leaves the loop running
            // for the others.
            try {
                polled[i]->process(true);
            } catch (const AnyRpcException&) {
                polled[i]->setClosed();
            }
        }
        // Accepting may delete an idle connection, so it has to wait until the pointers in polled
        // are done with.
        if (listening && interests[0].readable)
            acceptConnection();
        now = monotonicMilliseconds();
        for (auto it = connections_.begin(); it != connections_.end();) {
            Connection* connection = *it;
            // A peer that holds a request half-sent would otherwise keep its slot for ever, and one
            // that sends a byte now and then for hours: the whole request has the limit, counted from
            // its first byte (which also bounds any time without progress).
            if (connection->holdsPartialRequest() && now - connection->requestStarted() >= stalledTimeout_)
                connection->setClosed();
            if (connection->isClosed()) {
                delete connection;
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        if (exit_ || (milliseconds >= 0 && monotonicMilliseconds() - start >= milliseconds))
            break;
    }
    inWork_ = false;
}

void ServerST::shutdown()
{
    // Deleting the connections during work() would destroy the one whose process() call is still
    // running.
    if (inWork_)
        throw AnyRpcException(AnyRpcErrorShutdown, "Illegal call to Shutdown");
    closeConnections();
}

XmlHttpServer::XmlHttpServer()
{
    addHandler(handleXmlRpcRequest, "", "text/xml");
}

Connection* XmlHttpServer::createConnection(zel::os::SocketHandle accepted)
{
    // The connection keeps pointers to the server's methods and handlers, so both must outlive its
    // use of them.
    return new HttpConnection(accepted, &methods_, &handlers_);
}

} // namespace anyrpc
