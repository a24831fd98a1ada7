#pragma once

#include "ScanViewModel.h"

namespace zel::cloud::client {

// What the views read of the installed-products scan.
class InstalledProductsScanViewModel : public ScanViewModel {
    Q_OBJECT
public:
    explicit InstalledProductsScanViewModel(QObject* parent = nullptr)
        : ScanViewModel(parent) {}
};

} // namespace zel::cloud::client
