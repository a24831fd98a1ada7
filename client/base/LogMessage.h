#pragma once

#include "ErrorWarningViewModel.h"

#include <QMetaType>
#include <QString>

namespace zel::cloud::client {

// One message for the user, posted to the log model and shown by the error and warning view.
struct LogMessage {
    ErrorWarningViewModel::Severity severity = ErrorWarningViewModel::None;
    QString title;
    QString description;
    Qt::TextFormat descriptionTextFormat = Qt::PlainText;
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::LogMessage)
