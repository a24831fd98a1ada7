/*
 * Connects the relocation model's signals to two loggers, one for single products and one for
 * batches.
 */
#include "ProductRelocationTelemetry.h"

#include "ItemAttributes.h"
#include "ProductRelocationModel.h"
#include "RelocationEventLogger.h"

namespace zel::cloud::client {

ProductRelocationTelemetry::ProductRelocationTelemetry(
    ProductRelocationModel& relocation, RelocationEventLogger& relocationLogger, BatchRelocationEventLogger& batchLogger)
{
    // The handlers copy these pointers, so both loggers must stay alive while the connections
    // exist.
    RelocationEventLogger* single = &relocationLogger;
    BatchRelocationEventLogger* batch = &batchLogger;
    connect(&relocation, &ProductRelocationModel::succeeded, this,
        [single](const QString& productName) { single->logRelocation(productName, 1, QString()); });
    connect(&relocation, &ProductRelocationModel::failed, this, [single](const Error& error, const QString& productName) {
        single->logRelocation(productName, 2, failureText(error));
    });
    connect(&relocation, &ProductRelocationModel::batchRelocationStateChanged, this,
        [batch](BatchRelocationState state, uint failed, uint successful) {
            // The logger expects 0 for success, 1 for partial success and 2 for failure, so the
            // subtraction relies on the three enumerators being 2, 3 and 4 in that order.
            if (state == Success || state == PartialSuccess || state == Failure)
                batch->logBatchRelocation(qint32(state) - 2, failed, successful);
        });
}

} // namespace zel::cloud::client
