/*
 * Lets a caller go on when it returns nullopt; otherwise the caller returns the contained 401 as
 * it stands. An empty configured token turns the check off.
 */
#include "ApplicationCheck.h"

#include "ReplyBuilder.h"

namespace zel::devservice {

std::optional<Reply> requireApplication(const Catalogue& catalogue, const Incoming& request)
{
    if (catalogue.applicationToken.empty() || request.bearer == catalogue.applicationToken)
        return std::nullopt;
    return replies::error(401, "base-unauthorized", "The application token is not valid.", false);
}

} // namespace zel::devservice
