#pragma once

#include <QObject>

namespace zel::cloud::client {
class BatchRelocationEventLogger;
class ProductRelocationModel;
class RelocationEventLogger;
}

namespace zel::cloud::client {

// Turns the relocation model's outcomes into relocation and batch-relocation events; the batch's
// idle and in-progress states send nothing. Owns nothing.
class ProductRelocationTelemetry : public QObject {
    Q_OBJECT
public:
    ProductRelocationTelemetry(ProductRelocationModel& relocation, RelocationEventLogger& relocationLogger,
        BatchRelocationEventLogger& batchLogger);
};

} // namespace zel::cloud::client
