#pragma once

#include "commons/UPID.h"

#include <QString>

namespace zel::cloud::sdk {
class ProductResource;
}

namespace zel::cloud::client {

// One resource of a product, as the client keeps it (icons, images, colours, texts).
struct ProductResource {
    commons::UPID resourceId;
    QString key;
    QString md5;
    QString type;
    QString value;

    static ProductResource from(const sdk::ProductResource& resource);
};

} // namespace zel::cloud::client
