#pragma once

#include <QMetaType>
#include <QString>

#include <tuple>

namespace zel::cloud::client {

// The client's failure value: what the user reads, a short English text for logs and telemetry,
// and the details.
struct Error {
    QString text; // may hold rich text
    QString logText;
    QString details;

    friend bool operator==(const Error& a, const Error& b)
    {
        return a.text == b.text && a.logText == b.logText && a.details == b.details;
    }
    friend bool operator<(const Error& a, const Error& b)
    {
        return std::tie(a.text, a.logText, a.details) < std::tie(b.text, b.logText, b.details);
    }
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::Error)
