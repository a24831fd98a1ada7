#pragma once

#include "ContentInstallation.h"

namespace zel::cloud::client {

// Checks a folder for the descriptor of a product's library and registers it with the engine.
// Keeps no state; lives on the worker thread, and its check is also called from the GUI thread.
class RealContentInstallation : public ContentInstallation {
    Q_OBJECT
public:
    RealContentInstallation(IEasyPAL& easyPal, LogModel& logModel);

    std::int32_t validateLibraryPath(
        const zel::commons::UPID& upid, const std::wstring& path, std::wstring& descriptorPath) override;
    void install(const zel::commons::UPID& upid, ZEL::PA::SNPID snpid, const QString& path) override;

private:
    void logFailure(const QString& description);

    IEasyPAL& m_easyPal;
    LogModel& m_logModel;
};

} // namespace zel::cloud::client
