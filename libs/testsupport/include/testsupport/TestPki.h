#pragma once

#include <string>

namespace zel::test {

// A certificate authority made at test time and a certificate for 127.0.0.1 (and no other name)
// signed by it, written with the openssl tool into a host folder (the test's own system root when
// none is given): "ca.pem", "server.pem" and "server.key".
struct TestPki {
    explicit TestPki(const std::string& hostFolder = {});

    std::string folder;
    std::string caFile;
    std::string certificateFile;
    std::string keyFile;
    // False when the tool failed; the files are then unusable.
    bool ok = false;
};

} // namespace zel::test
