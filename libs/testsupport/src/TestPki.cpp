/*
 * Makes a throwaway certificate authority and a server certificate by running openssl three times
 * in one folder. The paths are set even when a step fails, so check ok before using them.
 */
#include "testsupport/TestPki.h"

#include <cstdlib>
#include <fstream>

namespace zel::test {

namespace {

// The cd affects the child shell, not the test's own working directory. The folder stands in
// single quotes, so it may hold spaces but no single quote.
bool run(const std::string& folder, const std::string& command)
{
    return std::system(("cd '" + folder + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

TestPki::TestPki(const std::string& hostFolder)
{
    const char* root = std::getenv("ZEL_SYSTEM_ROOT");
    folder = !hostFolder.empty() ? hostFolder : root ? root
                                                     : ".";
    caFile = folder + "/ca.pem";
    certificateFile = folder + "/server.pem";
    keyFile = folder + "/server.key";
    std::ofstream(folder + "/server.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    // Elliptic-curve keys: made in milliseconds, where RSA keys take a noticeable part of a second.
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Each step needs the files of the one before: the authority, then the server key and request,
    // then the signing, which also reads server.ext. The first failure skips the rest.
    ok = run(folder, "openssl req -x509 " + key + " -keyout ca.key -out ca.pem -days 1 -subj '/CN=Orvane Test CA'")
        && run(folder, "openssl req " + key + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'")
        && run(folder, "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 "
                       "-extfile server.ext -out server.pem");
}

} // namespace zel::test
