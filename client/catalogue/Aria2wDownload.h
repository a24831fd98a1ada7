#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include "commons/DownloadID.h"

namespace zel::cloud::client {
class VelmoApi;
class IEasyPAL;
}

namespace zel::cloud::client {

// One download run by the outside download program.
class Aria2wDownload {
public:
    virtual ~Aria2wDownload() = default;
};

} // namespace zel::cloud::client
