#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductRelocationModel;
class TelemetryRelocationEventLogger;
class TelemetryBatchRelocationEventLogger;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class ProductRelocationTelemetry : public QObject {
    Q_OBJECT
public:
    ProductRelocationTelemetry(ProductRelocationModel&, TelemetryRelocationEventLogger&, TelemetryBatchRelocationEventLogger&) {}
};

} // namespace zel::cloud::client
