#include "ServiceFixture.h"

#include <cstdlib>
#include <fstream>

using namespace sdktest;

namespace {

/// Runs a shell command in `folder`; true on exit code 0.
bool run(const std::string& folder, const std::string& command)
{
    return std::system(("cd '" + folder + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

/// A test CA and a server certificate for 127.0.0.1 signed by it, made in the test's own root.
struct TestPki
{
    std::string folder;
    bool ok = false;

    TestPki()
    {
        const char* root = std::getenv("ZEL_SYSTEM_ROOT");
        folder = root ? root : ".";
        std::ofstream(folder + "/server.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
        ok = run(folder, "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 1 "
                         "-subj '/CN=Orvane Test CA'")
            && run(folder, "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=127.0.0.1'")
            && run(folder, "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 "
                           "-extfile server.ext -out server.pem");
    }
};

} // namespace

class Tls : public ::testing::Test
{
protected:
    void startTls(const TestPki& pki)
    {
        service = std::make_unique<dev::DevService>(dev::DevService::Options{
            ORVANE_DEVSERVICE_DEFAULT_DATA, 0, pki.folder + "/server.pem", pki.folder + "/server.key"});
        service->start();
    }

    sdk::Client client() const
    {
        sdk::ConnectionSettings s;
        s.scheme = "https";
        s.host = "127.0.0.1";
        s.port = service->port();
        return sdk::Client(applicationToken, s);
    }

    std::unique_ptr<dev::DevService> service;
};

TEST_F(Tls, CertificateFromTheTrustedTestCaIsAccepted)
{
    TestPki pki;
    ASSERT_TRUE(pki.ok);
    // This process trusts only the test CA.
    setenv("SSL_CERT_FILE", (pki.folder + "/ca.pem").c_str(), 1);
    setenv("SSL_CERT_DIR", pki.folder.c_str(), 1);
    startTls(pki);
    EXPECT_EQ(client().allResources()->result().size(), 2u);
}

TEST_F(Tls, CertificateOfAnUnknownCaIsRefused)
{
    TestPki pki;
    ASSERT_TRUE(pki.ok);
    // Trust store without the test CA: the server's certificate cannot be verified.
    setenv("SSL_CERT_FILE", (pki.folder + "/server.ext").c_str(), 1);
    setenv("SSL_CERT_DIR", "/nonexistent", 1);
    startTls(pki);
    EXPECT_EQ(failureOf([&] { client().allResources()->result(); }).code, 4);
    EXPECT_EQ(service->callCount(dev::endpoint::allResources), 0);
}
