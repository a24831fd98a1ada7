#pragma once


namespace zel::cloud::client {

// The engine bridge: the client's way into the product engine and its notifications.
class PAL {
public:
    virtual ~PAL() = default;
};

} // namespace zel::cloud::client
