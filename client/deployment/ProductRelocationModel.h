#pragma once

#include "BatchRelocationState.h"
#include "Error.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace zel::cloud::client {
class IEasyPAL;
}

namespace zel::cloud::client {

// Moves installed products and content libraries to other folders.
class ProductRelocationModel : public QObject {
    Q_OBJECT
public:
    // The names of all entries of the folder a URL names, unsorted.
    using FolderListing = std::function<QStringList(const QUrl& folder)>;

    using QObject::QObject;

signals:
    void succeeded(const QString& productName);
    void failed(const Error& error, const QString& productName);
    void batchRelocationStateChanged(BatchRelocationState state, uint failedUPIDCount = 0,
        uint successfulUPIDCount = 0);
};

} // namespace zel::cloud::client
