#pragma once

#include <QUrl>

#include <string>

namespace zel::cloud::client {

// The file URL of a platform path (Windows text, UTF-8): the host folder the path stands for.
// A path without a host form (UNC, unknown drive) gives an empty URL.
QUrl toLocalFileUrl(const std::string& windowsPath);

} // namespace zel::cloud::client
