#pragma once

#include "SelfUpdateDownload.h"
#include "SelfUpdateSpace.h"

#include <engine/EngineApi.h>

#include <QMutex>

#include <atomic>
#include <functional>
#include <mutex>
#include <cstdint>
#include <string>
#include <thread>

namespace zel::cloud::client {

class DownloadEventLogger;
class PAL;
class VelmoApi;

// Fetches the update's installer through the product engine: the metalink from the service, the
// room on every volume the update touches, then the engine's download, whose events arrive on the
// engine bridge's notification thread. Only a file that is exactly the one announced is reported:
// the metalink must give the announced size and a SHA-256, and the downloaded file must match both.
// Lives on the worker thread; start returns at once and does its waiting on a thread of its own.
class RealSelfUpdateDownload : public SelfUpdateDownload, public ZEL::PA::ClientBase {
    Q_OBJECT
public:
    // The program folder holds the folder "Upshift"; both default to the running client's.
    RealSelfUpdateDownload(VelmoApi& velmoApi, PAL& pal, DownloadEventLogger& logger,
        const QString& programFolder = QString(), VolumeOf volumeOf = RealStorageInformation::volumeOf);
    ~RealSelfUpdateDownload() override;

    void setUpdate(const ProductDownloadInfo& update) override;
    Status status() const override;
    float progress() const override;
    QString errorMessage() const override;

public slots:
    void start() override;

public:
    void onOperationEvent(const ZEL::PA::tOperationStatus& status, ZEL::PA::eError error,
        const ZEL::PA::OperationData& data) override;

private:
    void run(ProductDownloadInfo update);
    QString downloadFolder();
    void finish(const QString& platformPath, ProductDownloadInfo update, std::string expectedDigest);
    void fail(const QString& shown, const QString& reason);
    void setProgress(float progress);
    // Runs the task on a thread of its own after the previous one has ended; false once closing.
    bool launch(std::function<void()> task);

    VelmoApi& m_velmoApi;
    PAL& m_pal;
    DownloadEventLogger& m_logger;
    std::atomic<std::int32_t> m_status{Idle};
    std::atomic<float> m_progress{0.0f};
    mutable QMutex m_mutex; // the update, the error message and the expected digest
    QString m_errorMessage;
    ProductDownloadInfo m_update;
    std::string m_expectedDigest;
    const std::int64_t m_helperSize;
    const QString m_temporaryFolder;
    const QString m_installFolder;
    const VolumeOf m_volumeOf;
    // The start's body or the check of a finished file; one at a time, under the task mutex.
    std::mutex m_taskMutex;
    bool m_closing = false;
    std::thread m_task;
};

} // namespace zel::cloud::client
