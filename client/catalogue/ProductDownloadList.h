#pragma once

#include <QMetaType>
#include "ProductDownload.h"

#include <QVector>

namespace zel::cloud::client {

// The product downloads, as one list value.
class ProductDownloadList : public QVector<ProductDownload> {
public:
    using QVector<ProductDownload>::QVector;
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::ProductDownloadList)
