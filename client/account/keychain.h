#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace zel {

// The credential store refused a write; the text names the call and the error number only.
class keychain_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Secrets by account under one service name, in the system's credential store (a generic
// credential whose target is "<service>/<account>"). Names and secrets are UTF-8.
class keychain {
public:
    explicit keychain(std::string service)
        : m_service(std::move(service))
    {
    }

    // Found, and the stored bytes exactly; not found (empty) when missing or unreadable.
    std::pair<bool, std::string> read(const std::string& account) const;
    // Creates or replaces the entry; throws keychain_error when the store refuses.
    void write(const std::string& account, const std::string& secret) const;

private:
    std::string target(const std::string& account) const { return m_service + "/" + account; }

    std::string m_service;
};

} // namespace zel
