#pragma once

namespace zel::cloud::client {

// What the user entered to create an account.
struct AccountCreationData {
};

} // namespace zel::cloud::client
