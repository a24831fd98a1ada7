#include "testsupport/PrivateSecretService.h"

#include "oslayer/Credentials.h"

#include <gio/gio.h>

#include "testsupport/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zel::test {

namespace {

const char* const kBusConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
    "<allow own=\"*\"/></policy></busconfig>\n";

std::string environmentPath()
{
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/bin:/bin";
}

// The program's file, looked up in PATH before forking: the child may only make plain system
// calls between fork and exec.
std::string programFile(const std::string& name, const std::string& path)
{
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find(':', begin), path.size());
        const std::string candidate = path.substr(begin, end - begin) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return std::string();
}

// Starts a program with the given environment; its stdin and stdout go to the given pipe ends
// (-1 leaves them alone). The program gets SIGKILL when the thread that started it ends: a test
// that crashes must not leave daemons behind that hold its output open, or the runner waits
// for them until its timeout and reports a hang instead of the crash.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int input,
    int output)
{
    const std::string file = programFile(arguments.front(), environmentPath());
    if (file.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
    if ((input >= 0 && ::dup2(input, STDIN_FILENO) < 0) || (output >= 0 && ::dup2(output, STDOUT_FILENO) < 0))
        ::_exit(127);
    ::execve(file.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

void stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// The first line a program writes to the pipe, waiting at most a few seconds.
std::string firstLine(int fd)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0)
            continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1 || c == '\n')
            break;
        line.push_back(c);
    }
    return line;
}

// The keyring answers on the bus and has a default collection.
bool keyringUp(GDBusConnection* connection)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
    if (error)
        g_error_free(error);
    if (!reply)
        return false;
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    const bool up = path && std::strcmp(path, "/") != 0;
    g_variant_unref(reply);
    return up;
}

GDBusConnection* connectTo(const std::string& address)
{
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (error)
        g_error_free(error);
    return connection;
}

} // namespace

PrivateSecretService::PrivateSecretService()
    : m_home("orvane-keyring")
{
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (previous)
        m_savedAddress = previous;
    const std::string config = m_home.path() + "/bus.conf";
    std::ofstream(config) << kBusConfig;
    int busOutput[2];
    if (::pipe2(busOutput, O_CLOEXEC) != 0)
        return;
    m_bus = spawn({"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"},
        {"PATH=" + environmentPath()}, -1, busOutput[1]);
    ::close(busOutput[1]);
    if (m_bus > 0)
        m_address = firstLine(busOutput[0]);
    ::close(busOutput[0]);
    if (m_address.empty())
        return;
    // Named before this object makes its first bus connection: adding a variable moves the
    // environment, and the connection's worker thread reads it (message translations) at any
    // time, which would then read freed memory.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);

    const std::string home = m_home.path() + "/home";
    for (const char* sub : {"", "/.local", "/.local/share", "/.config", "/run"})
        ::mkdir((home + sub).c_str(), 0700);
    int password[2];
    if (::pipe2(password, O_CLOEXEC) != 0)
        return;
    m_keyring = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
        {"PATH=" + environmentPath(), "HOME=" + home,
            "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_RUNTIME_DIR=" + home + "/run", "DBUS_SESSION_BUS_ADDRESS=" + m_address},
        password[0], -1);
    ::close(password[0]);
    // The empty password, as one line.
    [[maybe_unused]] ssize_t written = ::write(password[1], "\n", 1);
    ::close(password[1]);
    if (m_keyring <= 0)
        return;

    GDBusConnection* connection = connectTo(m_address);
    m_ready = connection
        && waitUntil([&] { return keyringUp(connection); }, std::chrono::seconds(10),
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    if (connection)
        g_object_unref(connection);
    m_savedStore = zel::os::installCredentialStore(zel::os::secretServiceCredentials());
}

PrivateSecretService::~PrivateSecretService()
{
    if (m_savedStore)
        zel::os::installCredentialStore(m_savedStore);
    if (m_savedAddress)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_savedAddress->c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    stop(m_keyring);
    stop(m_bus);
}

bool PrivateSecretService::lockAll()
{
    GDBusConnection* connection = connectTo(m_address);
    if (!connection)
        return false;
    GError* error = nullptr;
    GVariantBuilder paths;
    g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
    g_variant_builder_add(&paths, "o", "/org/freedesktop/secrets/aliases/default");
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "Lock", g_variant_new("(ao)", &paths), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    const bool locked = reply != nullptr;
    if (reply)
        g_variant_unref(reply);
    if (error)
        g_error_free(error);
    g_object_unref(connection);
    return locked;
}

} // namespace zel::test
