#pragma once

#include <QObject>

namespace zel::cloud::client {
class StaticOwnedProductsCheck;
class Configuration;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class StaticOwnedProductsFromConfigurationConnector : public QObject {
    Q_OBJECT
public:
    StaticOwnedProductsFromConfigurationConnector(StaticOwnedProductsCheck&, Configuration&) {}
};

} // namespace zel::cloud::client
