/*
 * Carries one accepted socket through reading a head, reading a body, executing and writing the
 * response, with state_ telling process() which step comes next. The reading steps return true
 * both when finished and when they must wait for the socket, so the change of state_ is what shows
 * progress; false closes the connection. The head buffer also holds small bodies and the start of
 * a pipelined request, while a larger body gets its own allocation. After a response, initialize()
 * clears the request's data and moves leftover bytes to the front for the next round.
 */
#include "anyrpc/connection.h"

#include <chrono>
#include <cstring>
#include <new>

namespace anyrpc {

std::int64_t monotonicMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Connection::Connection(zel::os::SocketHandle accepted, MethodManager* methods)
    : socket_(accepted)
    , methods_(methods)
    , lastActivity_(monotonicMilliseconds())
    , lastProgress_(lastActivity_)
    , requestStarted_(lastActivity_)
{
    // process() runs inside the server's single loop, where a receive or send that blocked would
    // hold up the other connections.
    socket_.setNonBlocking();
    socket_.setNoDelay();
    headBuffer_[0] = 0;
}

Connection::~Connection()
{
    if (bodyAllocated_)
        delete[] body_;
}

// Example: with a 100-byte head, a 20-byte body and headBytes_ at 150, the bytes from 120 to 149
// belong to the next request; they move to the front and headBytes_ becomes 30. state_ and
// keepAlive_ stay as they are.
void Connection::initialize(bool keepLeftover)
{
    std::size_t leftover = 0;
    // A separately allocated body means that head and body together exceed the head buffer, so no
    // byte of a later request can be in it.
    if (keepLeftover && body_ && !bodyAllocated_) {
        char* const after = body_ + bodyLength_;
        const char* const held = headBuffer_ + headBytes_;
        // The first leftover byte was overwritten by the body's terminating zero and must be
        // restored before the move.
        if (after < held) {
            *after = savedByte_;
            leftover = static_cast<std::size_t>(held - after);
            std::memmove(headBuffer_, after, leftover);
        }
    }
    headBytes_ = leftover;
    headBuffer_[headBytes_] = 0;
    if (bodyAllocated_)
        delete[] body_;
    body_ = nullptr;
    bodyAllocated_ = false;
    bodyLength_ = 0;
    bodyRead_ = 0;
    headStream_.clear();
    bodyStream_.clear();
    headSent_ = 0;
    bodySent_ = 0;
}

void Connection::process(bool canExecute)
{
    for (;;) {
        if (state_ == ReadHeader && !readHead()) {
            state_ = Closed;
            return;
        }
        if (state_ == ReadBody && !readBody()) {
            state_ = Closed;
            return;
        }
        if (state_ == Execute && canExecute && !executeRequest()) {
            state_ = Closed;
            return;
        }
        if (state_ != WriteResponse)
            return;
        const Step written = writeResponse();
        if (written == Step::Failed) {
            state_ = Closed;
            return;
        }
        if (written == Step::Waiting)
            return; // the rest goes when the socket is writable again
        if (!keepAlive_) {
            state_ = Closed;
            return;
        }
        // Bytes already taken from the socket cause no new readiness event, so they have to be
        // parsed now rather than on the next call.
        if (headBytes_ == 0)
            return;
        // a pipelined request is already in the head buffer
    }
}

bool Connection::acceptHead(std::size_t headEnd, std::int32_t contentLength, bool keepAlive)
{
    bodyLength_ = contentLength < 0 ? 0 : static_cast<std::size_t>(contentLength);
    keepAlive_ = keepAlive;
    if (bodyLength_ > maximumBodyLength) {
        initialize(false);
        return false;
    }
    // Bytes that arrived behind the head: with headEnd 200 and headBytes_ 260 that is 60. For a
    // body of 40 it is cut to 40 below, and the other 20 start the next request.
    bodyRead_ = headBytes_ - headEnd;
    // A body that ends exactly at headBufferSize still counts as fitting, so the buffer needs one
    // more byte for the terminating zero.
    if (headEnd + bodyLength_ <= headBufferSize) {
        body_ = headBuffer_ + headEnd;
        if (bodyRead_ > bodyLength_)
            bodyRead_ = bodyLength_;
    } else {
        // One byte more for the terminating zero; a failed allocation costs this connection rather
        // than raising an exception.
        char* own = new (std::nothrow) char[bodyLength_ + 1];
        if (!own) {
            initialize(false);
            return false;
        }
        std::memcpy(own, headBuffer_ + headEnd, bodyRead_);
        body_ = own;
        bodyAllocated_ = true;
    }
    state_ = ReadBody;
    return true;
}

bool Connection::readBody()
{
    while (bodyRead_ < bodyLength_) {
        std::size_t received = 0;
        char* target = body_ + bodyRead_;
        // Asks for no more than the body's rest, which leaves a following request in the socket.
        const TcpSocket::Io io = socket_.receive(target, bodyLength_ - bodyRead_, received);
        if (io == TcpSocket::Io::EndOfInput || io == TcpSocket::Io::Failed) {
            initialize(false);
            return false;
        }
        if (io == TcpSocket::Io::NoData)
            return true;
        bodyRead_ += received;
        lastProgress_ = monotonicMilliseconds();
        if (!bodyAllocated_)
            headBytes_ = std::max<std::size_t>(headBytes_, static_cast<std::size_t>(body_ + bodyRead_ - headBuffer_));
    }
    // The body's own terminating zero may cover the first byte of a pipelined request.
    savedByte_ = body_[bodyLength_];
    body_[bodyLength_] = 0;
    state_ = Execute;
    return true;
}

// Sends the head stream, then the body stream. The counters outlive the call: if 50 of 120 head
// bytes go out, the result is Waiting and the next call resumes at offset 50.
Connection::Step Connection::writeResponse()
{
    lastActivity_ = monotonicMilliseconds();
    WriteSegmentedStream* streams[] = {&headStream_, &bodyStream_};
    std::size_t* sentCounters[] = {&headSent_, &bodySent_};
    for (int i = 0; i < 2; ++i) {
        for (;;) {
            std::size_t length = 0;
            const char* bytes = streams[i]->getBuffer(*sentCounters[i], length);
            if (!bytes || length == 0)
                break;
            std::size_t sent = 0;
            const TcpSocket::Io io = socket_.send(bytes, length, sent);
            if (io == TcpSocket::Io::Failed || io == TcpSocket::Io::EndOfInput) {
                initialize(false);
                return Step::Failed;
            }
            *sentCounters[i] += sent;
            if (io == TcpSocket::Io::NoData || sent < length)
                return Step::Waiting;
        }
    }
    state_ = ReadHeader;
    // Leaves keepAlive_ alone, which process() still reads after this returns.
    initialize(keepAlive_);
    lastProgress_ = requestStarted_ = monotonicMilliseconds(); // a pipelined request starts now
    return Step::Done;
}

HttpConnection::HttpConnection(zel::os::SocketHandle accepted, MethodManager* methods,
    std::vector<HandlerEntry>* handlers)
    : Connection(accepted, methods)
    , handlers_(handlers)
{
}

void HttpConnection::initialize(bool keepLeftover)
{
    // request_ restarts at position 0, which is where the base version has put any leftover bytes.
    Connection::initialize(keepLeftover);
    request_.reset();
}

bool HttpConnection::readHead()
{
    if (headBytes_ < headBufferSize) {
        std::size_t received = 0;
        const TcpSocket::Io io = socket_.receive(headBuffer_ + headBytes_, headBufferSize - headBytes_, received);
        if (io == TcpSocket::Io::EndOfInput || io == TcpSocket::Io::Failed) {
            initialize(false);
            return false;
        }
        // No new data is not a reason to return: leftover bytes from the previous round may
        // already hold a whole head.
        if (received > 0) {
            lastProgress_ = monotonicMilliseconds();
            // The request's time limit runs from its first byte, so later bytes leave this mark
            // alone.
            if (headBytes_ == 0)
                requestStarted_ = lastProgress_;
            headBytes_ += received;
            headBuffer_[headBytes_] = 0;
        }
    }
    if (headBytes_ == 0)
        return true;
    request_.processLines(headBuffer_, headBytes_);
    if (request_.state == internal::HttpHeader::Failed) {
        initialize(false);
        return false;
    }
    if (request_.state == internal::HttpHeader::InProgress) {
        if (headBytes_ >= headBufferSize) {
            // A head that fills the buffer without ending can never complete.
            initialize(false);
            return false;
        }
        return true;
    }
    return acceptHead(request_.position, request_.contentLength, request_.keepAlive);
}

bool HttpConnection::executeRequest()
{
    if (!request_.isFromLocalClient()) {
        headStream_.put("HTTP/1.1 403 Forbidden\r\nConnection: close\r\n\r\n");
        keepAlive_ = false;
        state_ = WriteResponse;
        return true;
    }
    if (request_.method == "POST") {
        HandlerEntry* entry = nullptr;
        for (HandlerEntry& candidate : *handlers_) {
            // The first match in registration order wins, and a part of the type is enough:
            // "text/xml; charset=utf-8" matches "text/xml".
            if (candidate.anyType || request_.contentType.find(candidate.requestContentType) != std::string::npos) {
                entry = &candidate;
                break;
            }
        }
        if (!entry) {
            initialize(false);
            return false;
        }
        entry->handler(*methods_, body_, bodyLength_, bodyStream_);
        if (entry->responseContentType.empty())
            entry->responseContentType = request_.contentType;
        // Built after the handler has run because Content-length needs the finished body's size;
        // writeResponse() still sends the head first.
        headStream_.put("HTTP/1.1 200 OK\r\nServer: AnyRPC v1.0.0\r\n");
        headStream_.put(keepAlive_ ? "Connection: keep-alive\r\n" : "Connection: close\r\n");
        headStream_.put("Content-Type: " + entry->responseContentType + "\r\n");
        headStream_.put("Content-length: " + std::to_string(bodyStream_.length()) + "\r\n\r\n");
    } else if (request_.method == "OPTIONS") {
        // No cross-origin grants: a web page must not drive this server.
        headStream_.put("HTTP/1.1 200 OK\r\n"
                        "Keep-Alive: timeout=2, max=100\r\n"
                        "Connection: keep-alive\r\n"
                        "\r\n");
    } else {
        headStream_.put("HTTP/1.1 501 Not Implemented\r\nConnection: close\r\n\r\n");
        keepAlive_ = false;
    }
    state_ = WriteResponse;
    return true;
}

} // namespace anyrpc
