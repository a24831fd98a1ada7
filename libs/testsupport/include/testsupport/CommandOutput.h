#pragma once

#include <string>

namespace zel::test {

// What a shell command writes to its standard output; it inherits the test's environment.
std::string commandOutput(const std::string& command);

} // namespace zel::test
