#pragma once

#include "commons/UPID.h"
#include "commons/VersionNumber.h"

namespace zel::cloud::client {

// The client's version as the user sees it.
constexpr char kApplicationVersion[] = "1.9.1 (R103)";
// The version the telemetry back end reports, with its build number.
inline const commons::VersionNumber kTelemetryClientVersion{1, 9, 1, 103, true};
// The version the self-update check compares, without a build number.
inline const commons::VersionNumber kSelfUpdateClientVersion{1, 9, 1, 0, false};

// The client's own product identifier and the maker's web domain, both settings of the build.
inline commons::UPID clientProductId() { return commons::UPID::fromString(ORVANE_CLIENT_UPID); }
constexpr char kOrganizationDomain[] = ORVANE_ORGANIZATION_DOMAIN;
// The client's page on the maker's web site, where a failed self-update sends the user.
constexpr char kClientWebsiteUrl[] = ORVANE_CLIENT_WEBSITE_URL;

} // namespace zel::cloud::client
