#pragma once

#include "PALDownloadCheck.h"

namespace zel::cloud::client {

// Never finds a download.
class DoNothingPALDownloadCheck : public PALDownloadCheck {
public:
    DoNothingPALDownloadCheck(IEasyPAL&, VelmoApi&, int) {}
    void refresh() override {}
};

} // namespace zel::cloud::client
