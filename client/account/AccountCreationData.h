#pragma once

#include <QMetaType>
#include <QString>

namespace zel::cloud::client {

// What the user entered to create an account.
struct AccountCreationData {
    QString email;
    QString password;
};

} // namespace zel::cloud::client
