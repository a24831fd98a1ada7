#pragma once

#include <QMetaType>
#include "commons/DownloadID.h"
#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <QString>

namespace zel::cloud::client {

// One product download in the download lists: a shared, immutable record.
class ProductDownload {
public:
    enum eType {
        UnknownType = 0,
        FullProduct = 1,
        Update = 2,
        PlayerEdition = 3,
        ContentLibrary = 4
    };
    enum eState {
        NotStarted = 0,
        Queued = 1,
        Active = 2,
        Problem = 3,
        Failed = 4,
        Complete = 5,
        Paused = 6
    };

    commons::DownloadID downloadId;
    commons::UPID upid;
    eType type = UnknownType;
    QString displayName;
    commons::VersionNumber version;
    commons::VersionNumber baseVersion; // null for an ordinary update
    quint64 installerSize = 0; // bytes
    eState state = NotStarted;
    QString failureText;
    QString installerPath;
    bool isFromMedia = false;
    QString mediaVolume; // the install medium's volume ("D:/"), for records from a medium
    QString mediaName; // the name of the medium's bundle product, for records from a medium
    quint64 bytesDone = 0;
    quint64 bytesTotal = 0;
    qint64 secondsRemaining = 0;
    QString sha256; // what a completed download was verified against
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::ProductDownload)
