#pragma once

#include "sdk/Changelog.h"
#include "sdk/OwnedProduct.h"
#include "sdk/ProductDownloadMetadata.h"
#include "sdk/ProductResource.h"
#include "sdk/RequestData.h"
#include "sdk/Session.h"

#include <chrono>
#include <string>
#include <vector>

/// The success conversions of status-200 reply bodies into the client's values. Each checks the
/// body with parseReply first and fails as a whole, never with a partial result.
namespace zel::cloud::sdk::replies {

using Body = std::vector<unsigned char>;

Session sessionFromLogIn(const Body& body);
Session sessionFromAccountCreation(const Body& body);
/// The refresh reply carries no refresh token: the one that was sent is kept.
Session sessionFromRefresh(const Body& body, const std::string& sentRefreshToken);

std::vector<OwnedProduct> ownedProducts(const Body& body);
AllResources allResources(const Body& body);
FeatureToggles featureToggles(const Body& body, const UPID& requested);
Changelog changelog(const Body& body);
std::vector<ProductDownloadMetadata> downloadMetadata(const Body& body, ProductDownloadMetadataRequest::Type type);

/// "%Y-%m-%d %H:%M:%S" read as UTC; text after the seconds is ignored. Throws
/// std::invalid_argument "Could not parse date".
std::chrono::system_clock::time_point releaseDateFromText(const std::string& text);

} // namespace zel::cloud::sdk::replies
