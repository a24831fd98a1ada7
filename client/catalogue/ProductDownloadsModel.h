#pragma once

#include "ProductDownload.h"

#include <QObject>

#include <memory>

namespace zel::cloud::client {

// The downloads of products, by download identifier.
class ProductDownloadsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Under the model's read lock: the shared record, or a new empty one for an unknown identifier.
    virtual std::shared_ptr<const ProductDownload> download(const commons::DownloadID& id) const = 0;
};

} // namespace zel::cloud::client
