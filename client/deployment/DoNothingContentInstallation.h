/*
 * Keeps the base behaviour: a folder check answers NoLibrary and install has no effect.
 */
#pragma once

#include "ContentInstallation.h"

namespace zel::cloud::client {

// Installs nothing.
class DoNothingContentInstallation : public ContentInstallation {
public:
    DoNothingContentInstallation(IEasyPAL&, LogModel&) {}
};

} // namespace zel::cloud::client
