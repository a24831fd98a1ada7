// The service program's kept state: what one run issues (a sign-in, a new account) is valid in
// the next run given the same state folder and unknown to one given none; the folder holds no
// token or password anyone could use, only for its owner; a state file that is not one stops the
// start instead of being overwritten.
#include "velmo/api/auth/proto/url_refresh_token.pb.h"
#include "velmo/api/auth/proto/url_token.pb.h"
#include "velmo/api/users/proto/url_root.pb.h"

#include <testsupport/TempDir.h>

// cpprest's U() macro would clash with the test framework's templates.
#define _TURN_OFF_PLATFORM_STRING
#include <cpprest/http_client.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace api = zel::cloud::api;
using namespace web::http;

// The service program on a free port, stopped with the object.
class ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> extra)
    {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> arguments = {ORVANE_DEVSERVICE_PROGRAM, "--port", "0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        if (posix_spawn(&m_pid, arguments.front().c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // The first line says where it listens; a service that cannot start says why and ends.
        // Both pipes stay open while it runs: it writes more lines, which must not break it.
        m_out = out[0];
        m_err = err[0];
        const std::string line = readLine(m_out);
        const auto colon = line.rfind(':');
        if (line.find("listening on") != std::string::npos && colon != std::string::npos)
            m_url = "http://127.0.0.1:" + std::to_string(std::stoi(line.substr(colon + 1))) + "/v1";
        else
            m_errors = readAll(m_err);
    }
    ~ServiceProcess()
    {
        stop();
        ::close(m_out);
        ::close(m_err);
    }

    // Empty when it did not start.
    const std::string& url() const { return m_url; }
    const std::string& errors() const { return m_errors; }
    // Its exit status once it has ended by itself, or -1 when it runs on.
    int exitStatus()
    {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    static std::string readLine(int fd)
    {
        std::string line;
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    static std::string readAll(int fd)
    {
        std::string all;
        char block[512];
        for (ssize_t n; (n = ::read(fd, block, sizeof(block))) > 0;)
            all.append(block, static_cast<std::size_t>(n));
        return all;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_url;
    std::string m_errors;
};

struct Answer {
    int status = 0;
    std::string body;
};

Answer call(const std::string& url, const method& verb, const std::string& path, const std::string& bearer,
    const std::string& body = {})
{
    client::http_client client(utility::conversions::to_string_t(url));
    http_request request(verb);
    request.set_request_uri(utility::conversions::to_string_t(path));
    request.headers().add(utility::conversions::to_string_t("Authorization"),
        utility::conversions::to_string_t("Bearer " + bearer));
    request.headers().add(utility::conversions::to_string_t("Accept"),
        utility::conversions::to_string_t("application/x-protobuf"));
    if (!body.empty())
        request.set_body(std::vector<unsigned char>(body.begin(), body.end()));
    const http_response response = client.request(request).get();
    const std::vector<unsigned char> bytes = response.extract_vector().get();
    return {response.status_code(), std::string(bytes.begin(), bytes.end())};
}

std::string applicationToken()
{
    std::ifstream in(ORVANE_DEVSERVICE_DEFAULT_DATA);
    return nlohmann::json::parse(in).at("applicationToken").get<std::string>();
}

// The refresh token of a sign-in; empty when it was refused.
std::string signIn(const std::string& url, const std::string& username, const std::string& password)
{
    api::auth::url_token::ClientToServer credentials;
    credentials.set_username(username);
    credentials.set_password(password);
    const Answer answer = call(url, methods::POST, "/auth/token", applicationToken(), credentials.SerializeAsString());
    api::auth::url_token::ServerToClient reply;
    if (answer.status != 200 || !reply.ParseFromString(answer.body))
        return {};
    return reply.response_body().refresh().token();
}

// The access token for a refresh token; empty when it was refused.
std::string refreshed(const std::string& url, const std::string& refreshToken)
{
    const Answer answer = call(url, methods::POST, "/auth/refresh_token", refreshToken);
    api::auth::url_refresh_token::ServerToClient reply;
    if (answer.status != 200 || !reply.ParseFromString(answer.body))
        return {};
    return reply.response_body().access().token();
}

bool createAccount(const std::string& url, const std::string& email, const std::string& password)
{
    api::users::url_root::ClientToServer form;
    form.set_email(email);
    form.set_email_repeat(email);
    form.set_password(password);
    form.set_password_repeat(password);
    form.set_first_name("New");
    form.set_last_name("Comer");
    form.set_country("DE");
    form.set_language("en");
    return call(url, methods::POST, "/users", applicationToken(), form.SerializeAsString()).status == 200;
}

std::string fileText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned permissionsOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

TEST(KeptState, ASignInAndANewAccountOfOneRunAreValidInTheNext)
{
    zel::test::TempDir scratch;
    const std::string state = scratch.file("state/devservice");
    const std::string newcomer = "newcomer@velmora.example";
    const std::string newcomerPassword = "newcomer-password";

    std::string refreshToken;
    {
        ServiceProcess first({"--state", state});
        ASSERT_FALSE(first.url().empty()) << first.errors();
        refreshToken = signIn(first.url(), "demo@velmora.example", "demo-password");
        ASSERT_FALSE(refreshToken.empty());
        ASSERT_TRUE(createAccount(first.url(), newcomer, newcomerPassword));
    }

    // Only the owner may look in, and nothing in there signs anyone in.
    EXPECT_EQ(permissionsOf(state), 0700u);
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(state)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(permissionsOf(entry.path().string()), 0600u);
        kept += fileText(entry.path().string());
    }
    EXPECT_NE(kept.find(newcomer), std::string::npos);
    EXPECT_EQ(kept.find(refreshToken), std::string::npos);
    EXPECT_EQ(kept.find(newcomerPassword), std::string::npos);

    {
        ServiceProcess second({"--state", state});
        ASSERT_FALSE(second.url().empty()) << second.errors();
        const std::string access = refreshed(second.url(), refreshToken);
        ASSERT_FALSE(access.empty());
        EXPECT_EQ(call(second.url(), methods::GET, "/users/me/products", access).status, 200);
        EXPECT_FALSE(signIn(second.url(), newcomer, newcomerPassword).empty());
        EXPECT_TRUE(signIn(second.url(), newcomer, "not-the-password").empty());
        EXPECT_FALSE(createAccount(second.url(), newcomer, newcomerPassword)) << "the name is taken";
    }

    // Without a state folder the service keeps nothing: the token and the account are unknown.
    ServiceProcess forgetful({});
    ASSERT_FALSE(forgetful.url().empty()) << forgetful.errors();
    EXPECT_TRUE(refreshed(forgetful.url(), refreshToken).empty());
    EXPECT_TRUE(signIn(forgetful.url(), newcomer, newcomerPassword).empty());
}

TEST(KeptState, AStateFileThatIsNoneStopsTheStartAndStaysAsItWas)
{
    zel::test::TempDir scratch;
    const std::string state = scratch.file("state");
    for (const char* name : {"tokens.json", "accounts.json"}) {
        SCOPED_TRACE(name);
        zel::test::removeTree(state);
        ASSERT_TRUE(zel::test::writeFile(state + "/" + name, "not a state file"));
        ServiceProcess service({"--state", state});
        EXPECT_TRUE(service.url().empty());
        EXPECT_EQ(service.exitStatus(), 1);
        EXPECT_NE(service.errors().find(state + "/" + name), std::string::npos) << service.errors();
        EXPECT_EQ(fileText(state + "/" + name), "not a state file");
    }
}
