// Records versions for 2,000 products in a loop and reports each committed write on stdout, until
// it is killed (crash-safety test of the engine state database).
#include "productdb/statedb/EngineDB.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    ZEL::PX3::EngineDB db(argv[1]);
    const int start = std::stoi(argv[2]);
    for (int round = start;; ++round)
        for (int i = 0; i < 2000; ++i) {
            char upid[40];
            std::snprintf(upid, sizeof upid, "00000000-0000-0000-0000-%012x", i);
            const auto version = zel::commons::VersionNumber::fromString(std::to_string(round) + "." + std::to_string(i));
            if (db.setInstalledVersion(zel::commons::UPID::fromString(upid), version) != ZEL::PA::ERROR_NO_ERROR)
                return 3;
            char line[64];
            const int n = std::snprintf(line, sizeof line, "%d %d\n", i, round);
            if (write(1, line, static_cast<std::size_t>(n)) != n)
                return 4;
        }
}
