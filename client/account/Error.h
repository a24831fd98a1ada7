#pragma once

namespace zel::cloud::client {

// The client's error value.
struct Error {
    friend bool operator==(const Error&, const Error&) { return true; }
    friend bool operator<(const Error&, const Error&) { return false; }
};

} // namespace zel::cloud::client
