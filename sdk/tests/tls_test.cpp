/*
 * Runs the client over https against a local service with a test certificate, and checks that the
 * trust store named by the environment decides whether the connection is accepted.
 */
#include "ServiceFixture.h"

#include <testsupport/TestPki.h>

#include <cstdlib>

using namespace sdktest;

using zel::test::TestPki;

class Tls : public ::testing::Test {
protected:
    void startTls(const TestPki& pki)
    {
        service = std::make_unique<dev::DevService>(dev::DevService::Options{
            ORVANE_DEVSERVICE_DEFAULT_DATA, 0, pki.certificateFile, pki.keyFile, {}});
        service->start();
    }

    // Needs startTls() first, because the port is read from the running service.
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
    setenv("SSL_CERT_FILE", pki.caFile.c_str(), 1);
    // Both variables are set before the client connects, and they stay set for the rest of the
    // process, so each test sets its own pair.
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
    // Verification fails during the TLS handshake, so the request itself never reaches the
    // endpoint.
    EXPECT_EQ(service->callCount(dev::endpoint::allResources), 0);
}
