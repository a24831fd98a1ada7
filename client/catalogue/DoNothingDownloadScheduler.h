/*
 * Reports no running download, accepts every location and drops the one it is told to set; the
 * constructor ignores its arguments.
 */
#pragma once

#include "DownloadScheduler.h"

namespace zel::cloud::client {

// Never has a download to run.
class DoNothingDownloadScheduler : public DownloadScheduler {
public:
    DoNothingDownloadScheduler(const QString&, DownloadFactory, Configuration&, IEasyPAL&, ProductReinstallationModel&) {}
    bool isDownloadRunning() const override { return false; }
    bool checkLocation(const QUrl&) const override { return true; }
    void setDownloadLocation(const QUrl&) override {}
};

} // namespace zel::cloud::client
