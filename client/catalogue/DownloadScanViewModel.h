#pragma once

#include "ScanViewModel.h"

namespace zel::cloud::client {

// What the views read of one list's refresh (the updates or the full products).
class DownloadScanViewModel : public ScanViewModel {
    Q_OBJECT
public:
    explicit DownloadScanViewModel(QObject* parent = nullptr)
        : ScanViewModel(parent) {}
};

} // namespace zel::cloud::client
