#pragma once

#include "commons/DownloadID.h"
#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <QString>

namespace zel::cloud::client {

// One product download in the download lists: a shared, immutable record.
class ProductDownload {
public:
    enum eType { UnknownType = 0, FullProduct = 1, Update = 2, PlayerEdition = 3, ContentLibrary = 4 };
    enum eState { NotStarted = 0, Queued = 1, Active = 2, Problem = 3, Failed = 4, Complete = 5, Paused = 6 };

    commons::DownloadID downloadId;
    commons::UPID upid;
    eType type = UnknownType;
    QString displayName;
    commons::VersionNumber version;
    commons::VersionNumber baseVersion; // null for an ordinary update
    quint64 installerSize = 0;          // bytes
    eState state = NotStarted;
    QString failureText;
    QString installerPath;
    bool isFromMedia = false;
};

} // namespace zel::cloud::client
