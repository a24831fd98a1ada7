// A stand-in for the update helper in the tests of the hand-over: records its arguments, its own
// executable path and whether the process named by its first argument is alive, into the file
// named by ORVANE_UPSHIFT_RECORD, then exits.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    const char* record = std::getenv("ORVANE_UPSHIFT_RECORD");
    if (!record)
        return 2;
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string recordPath = record;
    std::ofstream out(recordPath + ".part");
    out << "exe " << std::string(self, length > 0 ? static_cast<std::size_t>(length) : 0) << "\n";
    out << "argc " << argc - 1 << "\n";
    for (int i = 1; i < argc; ++i)
        out << "arg" << i << " " << argv[i] << "\n";
    const bool alive = argc > 1 && kill(static_cast<pid_t>(std::atol(argv[1])), 0) == 0;
    out << "alive " << (alive ? 1 : 0) << "\n";
    out.close();
    // Whole or not at all: the test reads the record as soon as it is there.
    std::rename((recordPath + ".part").c_str(), recordPath.c_str());
    return 0;
}
