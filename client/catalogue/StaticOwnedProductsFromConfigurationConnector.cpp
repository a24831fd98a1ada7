/*
 * Turns the configuration's text of extra owned products into identifiers and hands them to the
 * static check at each reported change.
 */
#include "StaticOwnedProductsFromConfigurationConnector.h"

#include "StaticOwnedProductsCheck.h"
#include "Configuration.h"

#include <QRegularExpression>

namespace zel::cloud::client {

StaticOwnedProductsFromConfigurationConnector::StaticOwnedProductsFromConfigurationConnector(
    StaticOwnedProductsCheck& check, Configuration& configuration)
{
    // With the check as context, the slot runs on the check's thread and the connection ends with
    // the check.
    StaticOwnedProductsCheck* target = &check;
    connect(&configuration, &Configuration::additionalOwnedUpidsChanged, &check,
        [target](const QString& text) { target->setProducts(parse(text)); });
}

OwnedUpids StaticOwnedProductsFromConfigurationConnector::parse(const QString& text)
{
    static const QRegularExpression identifier(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    OwnedUpids found;
    // White space is the one separator: two identifiers joined by a comma form a single part,
    // which fails the pattern.
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (identifier.match(part).hasMatch())
            found.append(commons::UPID::fromString(part.toStdString()));
    return found;
}

} // namespace zel::cloud::client
