#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zel::os {

// A variable of the process environment (GetEnvironmentVariableW), UTF-8; none when it is not set.
// "CommonProgramFiles(x86)" answers "C:\Program Files (x86)\Common Files" when the host has none,
// as a 64-bit Windows always sets it.
std::optional<std::string> environmentVariable(const std::string& name);

// Tests replace what the environment answers (a system where a variable is absent, for one); an
// empty function restores the default.
using EnvironmentHook = std::function<std::optional<std::string>(const std::string& name)>;
void setEnvironmentHook(EnvironmentHook hook);

} // namespace zel::os
