#pragma once

#include "OwnedProductsCheck.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client {
class StaticOwnedProductsCheck;
class Configuration;
}

namespace zel::cloud::client {

// Gives the static check the product identifiers of the configuration's extra owned products.
class StaticOwnedProductsFromConfigurationConnector : public QObject {
    Q_OBJECT
public:
    StaticOwnedProductsFromConfigurationConnector(StaticOwnedProductsCheck& check, Configuration& configuration);

    // The parts of the text, split at white space, that are product identifiers (8-4-4-4-12
    // hexadecimal digits); anything else is left out.
    static OwnedUpids parse(const QString& text);
};

} // namespace zel::cloud::client
