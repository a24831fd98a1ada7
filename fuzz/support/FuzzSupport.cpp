#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fuzz {

namespace {

std::string g_folder;

void removeMachine()
{
    std::error_code ignored;
    if (!g_folder.empty())
        std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

const std::string& freshMachine()
{
    static const std::string root = [] {
        const char* temp = std::getenv("TMPDIR");
        std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/orvane-fuzz-XXXXXX";
        std::vector<char> text(pattern.begin(), pattern.end());
        text.push_back('\0');
        if (!::mkdtemp(text.data()))
            fail("cannot make the temporary machine folder");
        g_folder = text.data();
        std::atexit(removeMachine);
        const std::string home = g_folder + "/home";
        for (const char* sub : {"/system", "/home", "/home/.config", "/home/.local", "/home/.local/share",
                 "/home/.cache", "/home/run"})
            std::filesystem::create_directories(g_folder + sub);
        std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
        ::setenv("ZEL_SYSTEM_ROOT", (g_folder + "/system").c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        return g_folder + "/system";
    }();
    return root;
}

void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "\n==fuzz check failed== %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

void writeHostFile(const std::string& hostPath, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    check(static_cast<bool>(out), "cannot write the input file", hostPath);
}

void atExit(void (*function)()) { std::atexit(function); }

} // namespace fuzz
