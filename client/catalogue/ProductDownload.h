#pragma once

namespace zel::cloud::client {

// One product download in the download lists.
class ProductDownload {
public:
    enum eType {};
    enum eState {};
};

} // namespace zel::cloud::client
