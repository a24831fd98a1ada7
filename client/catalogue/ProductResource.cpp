/*
 * Turns the service's resource into the client's own value, copying the identifier and converting
 * the UTF-8 strings to QString, so the result stands alone.
 */
#include "ProductResource.h"

#include "sdk/ProductResource.h"

namespace zel::cloud::client {

ProductResource ProductResource::from(const sdk::ProductResource& resource)
{
    ProductResource made;
    made.resourceId = resource.resourceId;
    made.key = QString::fromStdString(resource.key);
    made.md5 = QString::fromStdString(resource.md5);
    made.type = QString::fromStdString(resource.type);
    made.value = QString::fromStdString(resource.value);
    return made;
}

} // namespace zel::cloud::client
