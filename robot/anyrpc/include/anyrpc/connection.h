#pragma once

#include "anyrpc/method.h"
#include "anyrpc/socket.h"
#include "anyrpc/stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace anyrpc {

// Milliseconds of a monotonic clock: work budgets and activity times never follow a change of
// the system clock.
std::int64_t monotonicMilliseconds();

// The content handler of one request type: owner's data, body, body length, response body.
using ContentHandler = std::function<void(MethodManager& methods, char* body, std::size_t length, Stream& response)>;

struct HandlerEntry {
    ContentHandler handler;
    std::string requestContentType;
    std::string responseContentType;
    bool anyType = false;
};

namespace internal {

class HttpHeader {
public:
    enum ParseState {
        Complete = 0,
        InProgress = 1,
        Failed = 2
    };

    virtual ~HttpHeader() = default;
    virtual void reset();
    virtual void setRequestLine(const std::string& method, const std::string& target, const std::string& version) = 0;
    virtual void parseFirstLine(const std::string& line);
    virtual void setField(const std::string& name, const std::string& value) = 0;
    virtual void parseLine(const std::string& line);
    virtual void headComplete() = 0;

    // Parses whole lines of buffer[position, length) on from the parse position.
    void processLines(const char* buffer, std::size_t length);

    std::string version;
    std::string contentType;
    std::int32_t contentLength = -1;
    bool keepAlive = true;
    std::size_t position = 0;
    ParseState state = InProgress;
};

class HttpRequest : public HttpHeader {
public:
    void reset() override;
    void setRequestLine(const std::string& method, const std::string& target, const std::string& version) override;
    void setField(const std::string& name, const std::string& value) override;
    void headComplete() override;

    // Only requests from this machine's own clients are served: no browser origin, and a Host
    // that names the loopback address (else a web page could drive the server).
    bool isFromLocalClient() const;

    std::string method;
    std::string target;
    std::string host;
    bool hasOrigin = false;
};

} // namespace internal

class Connection {
public:
    enum State {
        ReadHeader = 0,
        ReadBody = 1,
        Execute = 2,
        WriteResponse = 3,
        Closed = 4
    };
    static constexpr std::size_t headBufferSize = 2048;
    static constexpr std::size_t maximumBodyLength = 1000000;

    Connection(zel::os::SocketHandle accepted, MethodManager* methods);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual void initialize(bool keepLeftover);
    virtual TcpSocket& getSocket() { return socket_; }
    virtual void process(bool canExecute);
    virtual void setClosed() { state_ = Closed; }
    virtual void setActive(bool active) { active_ = active; }
    virtual bool wantsRead() const { return active_ && (state_ == ReadHeader || state_ == ReadBody); }
    virtual bool wantsWrite() const { return active_ && state_ == WriteResponse; }
    virtual bool isWaiting() const { return state_ == Execute; }
    virtual bool isClosed() const { return state_ == Closed; }
    virtual bool isIdle() const { return headBytes_ == 0; }
    virtual std::int64_t getLastActivity() const { return lastActivity_; }

    // A request begun but not finished: closed once the server's limit has passed since its first
    // byte, however steadily the rest trickles in.
    bool holdsPartialRequest() const { return (state_ == ReadHeader && headBytes_ > 0) || state_ == ReadBody; }
    std::int64_t lastProgress() const { return lastProgress_; }
    // When the first byte of the request now being read arrived.
    std::int64_t requestStarted() const { return requestStarted_; }
    State state() const { return state_; }

protected:
    enum class Step {
        Done,
        Waiting,
        Failed
    };

    virtual bool readHead() = 0;
    virtual bool readBody();
    virtual bool executeRequest() = 0;
    virtual Step writeResponse();

    // Completes the head: body length and where the body lives. False closes the connection.
    bool acceptHead(std::size_t headEnd, std::int32_t contentLength, bool keepAlive);

    TcpSocket socket_;
    MethodManager* methods_;
    State state_ = ReadHeader;
    std::int64_t lastActivity_;
    std::int64_t lastProgress_;
    std::int64_t requestStarted_;
    bool active_ = true;
    char headBuffer_[headBufferSize + 1];
    std::size_t headBytes_ = 0;
    std::size_t bodyLength_ = 0;
    bool keepAlive_ = true;
    char* body_ = nullptr;
    std::size_t bodyRead_ = 0;
    bool bodyAllocated_ = false;
    char savedByte_ = 0; // the byte under the body's terminating zero, when a request follows it
    WriteSegmentedStream headStream_{65536};
    WriteSegmentedStream bodyStream_{65536};
    std::size_t headSent_ = 0;
    std::size_t bodySent_ = 0;
};

class HttpConnection : public Connection {
public:
    HttpConnection(zel::os::SocketHandle accepted, MethodManager* methods, std::vector<HandlerEntry>* handlers);

    void initialize(bool keepLeftover) override;

protected:
    bool readHead() override;
    bool executeRequest() override;

private:
    internal::HttpRequest request_;
    std::vector<HandlerEntry>* handlers_;
};

} // namespace anyrpc
