/*
 * Turns the command line into service options and runs the service until SIGINT or SIGTERM. The
 * arguments are read first, then the signals are blocked, and only then is the service built and
 * started. Bad arguments end the program with 2, a standard exception from the service with 1, and
 * a signal or --help with 0.
 */
#include "devservice/DevService.h"
#include "devservice/FileServer.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void usage()
{
    std::cerr << "usage: velmo-devservice [--port N] [--notification-port N] [--data FILE] [--hints FILE]\n"
                 "                        [--files DIR] [--files-port N] [--files-rate BYTES]\n"
                 "                        [--corrupt PATH] [--files-log FILE] [--state DIR]\n"
                 "Serves the development account service on http://127.0.0.1:N/v1 until interrupted;\n"
                 "--notification-port fixes the port of the notification websocket (else a free one),\n"
                 "--hints names the file served as /static/phints; the files of its metalinks are served\n"
                 "on a port of its own (--files-port, else a free one) from DIR (--files, else a\n"
                 "temporary folder), where missing sample files are made. For tests: --files-rate\n"
                 "limits each file body to BYTES a second, --corrupt serves the file PATH (below DIR)\n"
                 "with its middle byte inverted, --files-log appends each file request to FILE.\n"
                 "--state keeps the accounts created and the tokens issued in DIR, so that they\n"
                 "are still valid in a later run with the same DIR (else they live in memory).\n";
}

} // namespace

int main(int argc, char** argv)
{
    zel::devservice::DevService::Options options;
    options.port = 8700;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that comes last, without its value, fails this test and gets the usage text,
        // like an unknown one.
        if ((arg == "--port" || arg == "--notification-port" || arg == "--data" || arg == "--hints"
                || arg == "--files" || arg == "--files-port" || arg == "--files-rate" || arg == "--corrupt"
                || arg == "--files-log" || arg == "--state")
            && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--corrupt") {
                options.corruptedFile = value;
                continue;
            }
            if (arg == "--state") {
                options.stateFolder = value;
                continue;
            }
            if (arg == "--files-log") {
                options.filesRequestLog = value;
                continue;
            }
            if (arg == "--files-rate") {
                // std::stoull would throw on an empty text and accept a sign, so only digits pass.
                // At most 18 of them keep the value below 10^18, which fits 64 bits, so the
                // conversion cannot overflow.
                if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 18) {
                    std::cerr << "velmo-devservice: not a number of bytes: " << value << "\n";
                    return 2;
                }
                options.filesRateLimit = std::stoull(value);
                continue;
            }
            if (arg == "--files") {
                options.filesFolder = value;
                continue;
            }
            if (arg == "--data") {
                options.dataFile = value;
                continue;
            }
            if (arg == "--hints") {
                options.productHintsFile = value;
                continue;
            }
            // Stays -1 when std::stoi throws, be it for no number or for one beyond int, so the
            // range check refuses "abc" just as it refuses "70000".
            int port = -1;
            try {
                port = std::stoi(value);
            } catch (const std::exception&) {
            }
            if (port < 0 || port > 65535) {
                std::cerr << "velmo-devservice: not a port number: " << value << "\n";
                return 2;
            }
            (arg == "--port" ? options.port : arg == "--files-port" ? options.filesPort
                                                                    : options.notificationPort) = port;
        } else {
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    // Blocked before the service exists, because new threads inherit the mask. A thread with these
    // signals open would take the default action, which ends the process without running
    // destructors; blocked, they stay pending until sigwait() takes one.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        zel::devservice::DevService service(options);
        service.start();
        // Must stay the first line of output: the kept-state test reads it through a pipe and
        // takes the port from after the last colon. std::endl flushes it, since a pipe's buffer
        // would otherwise hold it back while the service waits.
        std::cout << "velmo-devservice listening on " << service.baseUrl() << "/v1" << std::endl;
        std::cout << "notifications on " << service.notificationUrl() << std::endl;
        std::cout << "files on " << service.files().baseUrl() << std::endl;
        int received = 0;
        // Once a signal is taken the block ends, which destroys `service` before main() returns.
        sigwait(&signals, &received);
    } catch (const std::exception& e) {
        std::cerr << "velmo-devservice: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
