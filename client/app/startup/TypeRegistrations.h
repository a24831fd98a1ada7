#pragma once

namespace zel::cloud::client {

// Registers every value type that travels through a queued signal under the name its signals use.
void registerMetaTypes();

// Registers the classes whose enumerations the QML views read, as types QML cannot create.
void registerQmlTypes();

} // namespace zel::cloud::client
