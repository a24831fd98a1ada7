#pragma once


namespace ploom {
class IApplication;
}

namespace zel::cloud::client {

// The toolkit daemon's side of the sign-in hand-over.
class PloomLogInApplication {
public:
    virtual ~PloomLogInApplication() = default;
};

} // namespace zel::cloud::client
