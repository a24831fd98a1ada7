#pragma once

#include <QObject>

namespace zel::cloud::client {

// What the views read of one list's refresh.
class DownloadScanViewModel : public QObject {
    Q_OBJECT
public:
    explicit DownloadScanViewModel(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace zel::cloud::client
