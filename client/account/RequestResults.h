#pragma once

#include "VelmoApi.h"

#include "sdk/ApiException.h"
#include "sdk/Exception.h"

#include <QString>

namespace zel::cloud::client {

// A service-client text as the user reads it: the service sends UTF-8.
inline QString textOf(const sdk::Exception& e) { return QString::fromStdString(e.text); }

// True for the failure a cancelled task ends with.
bool isCancellation(const sdk::Exception& e);

// The result of a service error for account creation and sign-in: an error addressed to
// developers gives a general message; one addressed to the user keeps its message and the field
// errors addressed to the user.
VelmoApi::Result apiErrorResult(const sdk::ApiException& e);
// The result of any other service-client failure.
VelmoApi::Result exceptionResult(const sdk::Exception& e);

} // namespace zel::cloud::client
