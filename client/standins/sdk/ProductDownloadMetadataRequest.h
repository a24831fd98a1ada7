#pragma once

#include <QObject>

namespace zel::cloud::sdk {

// The request for download metadata.
class ProductDownloadMetadataRequest : public QObject {
    Q_OBJECT
public:
    enum Type {};
    Q_ENUM(Type)
};

} // namespace zel::cloud::sdk
