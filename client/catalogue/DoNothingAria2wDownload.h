#pragma once

#include "Aria2wDownload.h"

namespace zel::cloud::client {

// A download that never starts.
class DoNothingAria2wDownload : public Aria2wDownload {
public:
    DoNothingAria2wDownload(VelmoApi&, IEasyPAL&, const zel::commons::DownloadID&, std::function<QUrl()>, const QString&, const QString&) {}
};

} // namespace zel::cloud::client
