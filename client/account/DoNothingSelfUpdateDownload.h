#pragma once

#include "SelfUpdateDownload.h"

namespace zel::cloud::client {

// A download that never starts.
class DoNothingSelfUpdateDownload : public SelfUpdateDownload {
public:
    DoNothingSelfUpdateDownload(VelmoApi&, PAL&, DownloadEventLogger&) {}
    void setUpdate(const ProductDownloadInfo&) override {}
    void start() override {}
};

} // namespace zel::cloud::client
