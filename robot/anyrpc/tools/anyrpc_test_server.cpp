// A small XML-RPC server over the library, for the peer tests and the benchmark.
// anyrpc_test_server [--port N] [--names N] [--duty]
#include "anyrpc/server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Turns a lambda into a server method, so each test method below is a name and a body.
class Call : public anyrpc::Method {
public:
    Call(const char* name, std::function<void(anyrpc::Value&, anyrpc::Value&)> body)
        : Method(name, std::string("test method ") + name)
        , body_(std::move(body))
    {
    }
    void execute(anyrpc::Value& params, anyrpc::Value& result) override { body_(params, result); }

private:
    std::function<void(anyrpc::Value&, anyrpc::Value&)> body_;
};

} // namespace

int main(int argc, char** argv)
{
    // Port 0 lets the system choose a free one; the line printed after binding tells the caller
    // which.
    int port = 0;
    int names = 20;
    bool duty = false;
    // An option that needs a value but comes last fails the i + 1 < argc test and ends in the
    // usage message. ++i steps over the value so it isn't taken for an option.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--port") && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--names") && i + 1 < argc)
            names = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--duty"))
            duty = true;
        else {
            std::fprintf(stderr, "usage: %s [--port N] [--names N] [--duty]\n", argv[0]);
            return 2;
        }
    }

    anyrpc::XmlHttpServer server;
    // Set by the exit method and read by the --duty loop, which has no other way to end.
    bool ending = false;
    server.addMethod(new Call("echo", [](anyrpc::Value& params, anyrpc::Value& result) {
        // Without a parameter the result is left as it was handed in.
        if (params.size() > 0)
            result = params[0];
    }));
    server.addMethod(new Call("get_keyword_names", [names](anyrpc::Value&, anyrpc::Value& result) {
        // Made an array first, so --names 0 still answers with an empty list; the reserve spares
        // the growth steps for long lists.
        result.setArray();
        result.reserve(static_cast<std::size_t>(names));
        for (int i = 0; i < names; ++i)
            result.pushBack(anyrpc::Value("keyword_number_" + std::to_string(i)));
    }));
    server.addMethod(new Call("run_keyword", [](anyrpc::Value&, anyrpc::Value& result) {
        result["status"] = anyrpc::Value("PASS");
        result["return"] = anyrpc::Value(1);
    }));
    server.addMethod(new Call("get_keyword_documentation", [](anyrpc::Value&, anyrpc::Value& result) {
        result.setString("Arguments: string\n\nReturns if the product is installed");
    }));
    server.addMethod(new Call("raise", [](anyrpc::Value& params, anyrpc::Value&) {
        // The caller picks the fault: parameters 7 and "x" raise code 7 with message "x".
        throw anyrpc::AnyRpcException(params[0].getInt(), params[1].getString());
    }));
    server.addMethod(new Call("raise_std", [](anyrpc::Value&, anyrpc::Value&) {
        // An exception that is no AnyRpcException, to exercise how the server answers those.
        throw std::runtime_error("standard failure");
    }));
    // Unlike exit, this leaves the ending flag alone, so the --duty loop keeps going.
    server.addMethod(new Call("shutdown", [&server](anyrpc::Value&, anyrpc::Value&) { server.shutdown(); }));
    server.addMethod(new Call("exit", [&server, &ending](anyrpc::Value&, anyrpc::Value&) {
        server.exit();
        ending = true;
    }));

    if (!server.bindAndListen(port, 5)) {
        std::fprintf(stderr, "can't bind to port %d (error %d)\n", port, server.getLastError());
        return 1;
    }
    std::printf("listening 127.0.0.1:%u\n", server.port());
    // Output to a pipe is buffered in blocks; without the flush, a parent process waiting for the
    // port would see nothing while the server is already at work.
    std::fflush(stdout);

    if (!duty) {
        server.work(-1);
    } else {
        // As the client does: a 50 ms slice every 100 ms.
        while (!ending) {
            // Taken before the work, so the period is 100 ms in total and not 50 + 100. If a slice
            // overruns 100 ms, sleep_until() returns at once.
            const auto slice = std::chrono::steady_clock::now();
            server.work(50);
            std::this_thread::sleep_until(slice + std::chrono::milliseconds(100));
        }
    }
    return 0;
}
