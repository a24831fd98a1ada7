/*
 * Streams each line into a temporary QDebug as a C string, which Qt hands to its message handler
 * when the statement ends.
 */
#include "PALLoggerQT.h"

#include <QDebug>

namespace zel::cloud::client {

void PALLoggerQT::debug(const std::string& line)
{
    QMessageLogger().debug() << line.c_str();
}

void PALLoggerQT::info(const std::string& line)
{
    QMessageLogger().info() << line.c_str();
}

void PALLoggerQT::warning(const std::string& line)
{
    QMessageLogger().warning() << line.c_str();
}

} // namespace zel::cloud::client
