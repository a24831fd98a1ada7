#pragma once

#include <chrono>
#include <string>

namespace zel::trova {

// Where the configuration comes from and the client's timings. The defaults are the production
// values; tests shorten them, Upshift takes its start time from the system clock.
struct StartOptions {
    StartOptions();

    std::string configurationUrl; // the build setting; empty requests nothing
    std::chrono::milliseconds uploadWait{10000};
    std::chrono::milliseconds failurePause{300000};
    std::chrono::milliseconds shutdownGrace{50};
    std::chrono::milliseconds shutdownStep{10};
    bool startTimeFromSystemClock = false;
};

// Takes effect for the next initialize and the following shutdown.
void setStartOptions(const StartOptions& options);
const StartOptions& startOptions();

} // namespace zel::trova
