#pragma once

#include "engine/Operation2.h"
#include "engine/OperationManager.h"

#include <transfers/FileInfo.h>

#include <cstdint>
#include <vector>

namespace ZEL::PX3 {

// What the download operations share: turning the download job's messages into the operation's.
class DownloadOpBase : public Operation2 {
public:
    using Operation2::Operation2;

    // On the operation's strand, by the job's message (ConnectionBase::eMessage).
    void onTransferMessage(std::int32_t message, std::int32_t value, const std::shared_ptr<ZEL::PA::MessageData>& data);

protected:
    virtual void restartJob() = 0;
    bool m_aborted = false; // the job reported that it was aborted
};

// Kind 5: fetches the files of a metalink through the download manager into its folder.
class DownloadViaDownloadManager2Operation : public DownloadOpBase {
public:
    explicit DownloadViaDownloadManager2Operation(std::vector<FileInfo> files);
    ~DownloadViaDownloadManager2Operation() override;

    const std::vector<FileInfo>& files() const { return m_files; }
    std::uint32_t jobId() const { return m_jobId; }

    bool isSameAs(const Operation2& other) const override;
    void onStartImpl() override;
    void pause() override;
    void resume() override;
    void onAbort() override;

private:
    void startDownload();
    void restartJob() override;

    std::vector<FileInfo> m_files;
    std::uint32_t m_jobId = 0;
};

class DownloadViaDownloadManager2OperationDef : public OperationDefinition {
public:
    explicit DownloadViaDownloadManager2OperationDef(std::vector<FileInfo> files)
        : m_files(std::move(files)) {}
    std::shared_ptr<Operation2> create() const override;

private:
    std::vector<FileInfo> m_files;
};

} // namespace ZEL::PX3
