#pragma once

#include <QObject>

namespace zel::cloud::client {

// The downloads of products, by download identifier.
class ProductDownloadsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace zel::cloud::client
