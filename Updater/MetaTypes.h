#pragma once

namespace zel::cloud::client::selfupdatehelper {

// The installation's status crosses from the worker's thread in queued signals, under both of
// the names a signature may give it.
void registerMetaTypes();

} // namespace zel::cloud::client::selfupdatehelper
