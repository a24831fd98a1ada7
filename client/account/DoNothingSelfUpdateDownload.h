#pragma once

#include "SelfUpdateDownload.h"

namespace zel::cloud::client {

// A download that never starts.
class DoNothingSelfUpdateDownload : public SelfUpdateDownload {
public:
    DoNothingSelfUpdateDownload(VelmoApi&, PAL&, DownloadEventLogger&) {}
    void setUpdate(const SelfUpdateCheck::Update&) override {  }
    void start() override {}
};

} // namespace zel::cloud::client
