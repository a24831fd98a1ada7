/*
 * Parses identifier texts for the views' slots; both public functions share one template that
 * differs only in the type and the word used in the log.
 */
#include "IdentifierText.h"

#include <stdexcept>

namespace zel::cloud::client {

namespace {

template <typename Id>
std::optional<Id> parse(const QString& text, const QLoggingCategory& category, const char* what)
{
    try {
        return Id::fromString(text.toStdString());
    } catch (const std::invalid_argument& error) {
        // Only std::invalid_argument becomes an empty result; another exception type would still
        // reach the caller.
        qCWarning(category).noquote() << "Ignoring the" << what << "text" << text << "-" << error.what();
        return std::nullopt;
    }
}

} // namespace

std::optional<commons::UPID> upidFromText(const QString& text, const QLoggingCategory& category)
{
    return parse<commons::UPID>(text, category, "UPID");
}

std::optional<commons::DownloadID> downloadIdFromText(const QString& text, const QLoggingCategory& category)
{
    return parse<commons::DownloadID>(text, category, "download id");
}

} // namespace zel::cloud::client
