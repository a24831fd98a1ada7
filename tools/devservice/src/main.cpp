#include "devservice/DevService.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void usage()
{
    std::cerr << "usage: velmo-devservice [--port N] [--data FILE]\n"
                 "Serves the development account service on http://127.0.0.1:N/v1 until interrupted.\n";
}

} // namespace

int main(int argc, char** argv)
{
    zel::devservice::DevService::Options options;
    options.port = 8700;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--port" || arg == "--data") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--data") {
                options.dataFile = value;
                continue;
            }
            try {
                options.port = std::stoi(value);
            } catch (const std::exception&) {
                options.port = -1;
            }
            if (options.port < 0 || options.port > 65535) {
                std::cerr << "velmo-devservice: not a port number: " << value << "\n";
                return 2;
            }
        } else {
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        zel::devservice::DevService service(options);
        service.start();
        std::cout << "velmo-devservice listening on " << service.baseUrl() << "/v1" << std::endl;
        int received = 0;
        sigwait(&signals, &received);
    } catch (const std::exception& e) {
        std::cerr << "velmo-devservice: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
