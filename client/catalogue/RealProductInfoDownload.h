#pragma once

#include "ProductInfoDownload.h"

#include "VelmoApi.h"

#include <QTimer>

class QSettings;

namespace zel::cloud::client {

// Fetches the service's product-hints file into the working folder when it changed, copies it into
// the user's and the shared data folders for the engine, and keeps the file's entity tag in the
// settings under "ProductHints". Repeats at the refresh interval, after a failure at the retry
// interval. Lives on the worker thread.
class RealProductInfoDownload : public ProductInfoDownload {
    Q_OBJECT
public:
    RealProductInfoDownload(VelmoApi& api, QSettings& settings, const QString& workingDirectory, int refreshInterval,
        int retryInterval, const QString& sharedDataDirectory, const QString& userDataDirectory, FileTest fileExists,
        FileRemoval removeFile, FileCopy copyFile, PathCreation makePath);

    static constexpr const char* fileName = "ProductHints.xml";
    static constexpr const char* settingsKey = "ProductHints";

    void start() override;

private:
    void onResult(const VelmoApi::DownloadResult& result);
    // Copies the downloaded file into one data folder; false when that failed.
    bool install(const QString& source, const QString& folder);
    void finish(DownloadStatus status, int nextIn);

    VelmoApi& m_api;
    QSettings& m_settings;
    QString m_workingDirectory;
    int m_refreshInterval;
    int m_retryInterval;
    QString m_sharedDataDirectory;
    QString m_userDataDirectory;
    FileTest m_fileExists;
    FileRemoval m_removeFile;
    FileCopy m_copyFile;
    PathCreation m_makePath;
    QTimer m_timer{this};
    bool m_running = false;
};

} // namespace zel::cloud::client
