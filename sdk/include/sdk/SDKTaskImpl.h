#pragma once

namespace zel::cloud::sdk {

/// Common base of every service task, named by its request and result types.
template <typename Req, typename Resp>
class SDKTaskImpl {
};

} // namespace zel::cloud::sdk
