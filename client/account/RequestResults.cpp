/*
 * Turns service-client exceptions into results with status 1, choosing which texts the user gets
 * to see. Service errors are filtered by their developerError flags, on the error itself and on
 * each field; other failures pass their text on through textOf().
 */
#include "RequestResults.h"

#include "sdk/ErrorCodes.h"

#include <QDebug>

namespace zel::cloud::client {

bool isCancellation(const sdk::Exception& e) { return e.code == sdk::CancelledCode; }

VelmoApi::Result apiErrorResult(const sdk::ApiException& e)
{
    qDebug() << "API error: [" << QString::fromStdString(e.errorId) << "] "
             << QString::fromStdString(e.errorMessage);
    VelmoApi::Result result;
    result.status = 1;
    // Returns before the field errors are looked at, so with a developer error they are neither
    // reported nor logged.
    if (e.developerError != 0) {
        result.message = QStringLiteral("There was an error processing your request.");
        return result;
    }
    result.message = QString::fromStdString(e.errorMessage);
    if (e.fieldErrors) {
        // Each field error is logged, but only one whose own developerError is 0 enters the
        // result.
        for (const sdk::ApiFieldError& field : *e.fieldErrors) {
            const QString name = QString::fromStdString(field.field);
            const QString message = QString::fromStdString(field.message);
            qDebug() << "  field" << name << ": [" << QString::fromStdString(field.errorId) << "]" << message;
            // A field may carry several messages; the map keeps them all.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            if (field.developerError == 0)
                result.fieldErrors.insertMulti(name, message);
            QT_WARNING_POP
        }
    }
    return result;
}

VelmoApi::Result exceptionResult(const sdk::Exception& e)
{
    VelmoApi::Result result;
    result.status = 1;
    result.message = textOf(e);
    return result;
}

} // namespace zel::cloud::client
