// Starts the telemetry client as the client would and ends either through shutdown ("clean") or
// without it ("crash"), leaving the cache file given on the command line.
#include "trova/Trova.h"
#include "trova/internal/StartOptions.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    zel::trova::StartOptions options;
    options.configurationUrl.clear();
    options.uploadWait = std::chrono::milliseconds(100);
    zel::trova::setStartOptions(options);
    zel::trova::setCacheFile(argv[1], 1500);
    zel::trova::initialize("Orvane", zel::commons::VersionNumber{1, 2, 3, 4, true}, 0, false);
    if (std::strcmp(argv[2], "crash") == 0)
        ::_exit(3);
    zel::trova::shutdown();
    return 0;
}
