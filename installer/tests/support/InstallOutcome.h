#pragma once

#include "installer/Installer.h"

namespace zel::installer::fixtures {

// The code an installation throws (from create or install); 0 when it succeeds.
inline std::int32_t failureCode(const InstallerConfiguration& configuration)
{
    try {
        Installer::create(configuration)->install();
    } catch (const Exception& error) {
        return error.code;
    }
    return 0;
}

} // namespace zel::installer::fixtures
