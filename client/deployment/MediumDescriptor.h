#pragma once

#include "MediaDescriptorInfo.h"

#include <QByteArray>

namespace zel::cloud::client {

// Descriptor files larger than this are refused before they are read.
constexpr qint64 kMaximumMediumDescriptorSize = 1024 * 1024;

// Checks the bytes of a "medium.wkm" file and reads its medium (volume and locked flag left as
// they are); throws std::runtime_error with the reason, or std::invalid_argument for a UPID text
// that does not parse.
MediaDescriptorInfo parseMediumDescriptorFile(const QByteArray& bytes);
// Reads the serialized medium message.
MediaDescriptorInfo parseMedium(const QByteArray& payload);

} // namespace zel::cloud::client
