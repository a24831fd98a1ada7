#pragma once

#include "anyrpc/connection.h"
#include "anyrpc/method.h"
#include "anyrpc/socket.h"

#include <list>
#include <memory>

namespace anyrpc {

// Listens on one loopback TCP port and serves at most 8 connections, all inside work() on the
// caller's thread.
class Server {
public:
    Server();
    virtual ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port); false when any step fails.
    virtual bool bindAndListen(int port, int backlog = 5);
    // Serves for about milliseconds; negative: until exit() is called or waiting fails.
    virtual void work(int milliseconds) = 0;
    virtual void shutdown() {}
    virtual void exit() { exit_ = true; }
    virtual Connection* createConnection(zel::os::SocketHandle accepted) = 0;
    virtual void reserved() {}

    void addHandler(ContentHandler handler, const std::string& requestType, const std::string& responseType);
    void addMethod(Method* method) { methods_.addMethod(method); }
    MethodManager& getMethods() { return methods_; }

    // The bound port (the chosen one after binding port 0).
    unsigned short port() const;
    int getLastError() const { return listener_ ? listener_->getLastError() : 0; }
    std::size_t connectionCount() const { return connections_.size(); }
    // A connection whose request has not fully arrived this long after its first byte is closed
    // without a response.
    void setStalledRequestTimeout(int milliseconds) { stalledTimeout_ = milliseconds; }

protected:
    void closeConnections();

    std::unique_ptr<TcpSocket> listener_;
    int port_ = 0;
    bool exit_ = false;
    bool inWork_ = false;
    std::size_t maxConnections_ = 8;
    std::list<Connection*> connections_;
    MethodManager methods_;
    std::vector<HandlerEntry> handlers_;
    int stalledTimeout_ = 30000;
};

// The single-threaded loop: select over the listener and the connections.
class ServerST : public Server {
public:
    void work(int milliseconds) override;
    // Fails with -32412 during work().
    void shutdown() override;

private:
    void acceptConnection();
};

// XML-RPC over HTTP: every POST body goes to the XML-RPC request handler; responses are
// "text/xml".
class XmlHttpServer : public ServerST {
public:
    XmlHttpServer();
    Connection* createConnection(zel::os::SocketHandle accepted) override;
};

} // namespace anyrpc
