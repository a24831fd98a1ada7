#pragma once

#include <QMetaType>
#include <QString>

namespace zel::cloud::client {

// What the user entered to create an account. The two further texts are carried along but
// never reach the service.
struct AccountCreationData {
    QString email;
    QString password;
    QString further1;
    QString further2;
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::AccountCreationData)
