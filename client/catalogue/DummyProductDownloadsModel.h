#pragma once

#include "ProductDownloadsModel.h"

namespace zel::cloud::client {

// No downloads: every identifier is unknown.
class DummyProductDownloadsModel : public ProductDownloadsModel {
public:
    DummyProductDownloadsModel() {}
    std::shared_ptr<const ProductDownload> download(const commons::DownloadID&) const override
    {
        return std::make_shared<const ProductDownload>();
    }
};

} // namespace zel::cloud::client
