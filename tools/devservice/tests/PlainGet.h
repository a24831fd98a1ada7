#pragma once

// One plain GET on a connection of its own, so that a test sees what the service sends byte for
// byte, without a client library in between.
#include <oslayer/AsciiText.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace devservice_test {

struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// `headers`: further request header lines, each without its line end.
inline Answer plainGet(int port, const std::string& path, const std::vector<std::string>& headers = {})
{
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)});
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const std::string& header : headers)
        request += header + "\r\n";
    asio::write(socket, asio::buffer(request + "\r\n"));
    std::string whole;
    boost::system::error_code error;
    asio::read(socket, asio::dynamic_buffer(whole), error);
    Answer answer;
    const std::size_t end = whole.find("\r\n\r\n");
    if (end == std::string::npos)
        return answer;
    std::istringstream head(whole.substr(0, end));
    std::string line;
    std::getline(head, line);
    std::istringstream(line.substr(9, 3)) >> answer.status;
    while (std::getline(head, line)) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            answer.headers[zel::os::asciiLower(line.substr(0, colon))] = zel::os::asciiTrim(line.substr(colon + 1), " \r");
    }
    answer.body = whole.substr(end + 4);
    return answer;
}

} // namespace devservice_test
