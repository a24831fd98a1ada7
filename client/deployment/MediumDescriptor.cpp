/*
 * Reads a medium descriptor: a fixed 16-byte header, then a protobuf message. The magic fills
 * bytes 0 to 7, the version is byte 8, the data length bytes 10 to 13 and the header length bytes
 * 14 and 15. The payload starts at the stated header length and goes to parseMedium.
 */
#include "MediumDescriptor.h"

#include "velmo/api/medium/proto/medium.pb.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace zel::cloud::client {

namespace {

constexpr unsigned char kMagic[8] = {0x89, 'W', 'K', 'M', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kHeaderSize = 16;

std::uint32_t littleEndian(const QByteArray& bytes, int offset, int size)
{
    std::uint32_t value = 0;
    // Starts at the highest byte: 0x34 0x12 gives 0x12, then 0x1234. The cast stops a signed char
    // from setting the upper bits.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

} // namespace

MediaDescriptorInfo parseMediumDescriptorFile(const QByteArray& bytes)
{
    // Must come first, since the checks below read fixed header positions.
    if (bytes.size() < kHeaderSize)
        throw std::runtime_error("Missing or incomplete header.");
    if (static_cast<unsigned char>(bytes[8]) > 1)
        throw std::runtime_error("Unsupported version.");
    if (std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        throw std::runtime_error("Magic number does not match.");
    // Held in 64 bits so that the sum below cannot wrap.
    const std::uint64_t dataLength = littleEndian(bytes, 10, 4);
    const std::uint64_t headerLength = littleEndian(bytes, 14, 2);
    if (headerLength + dataLength > static_cast<std::uint64_t>(bytes.size()))
        throw std::runtime_error("Header and data lengths do not match");
    return parseMedium(bytes.mid(static_cast<int>(headerLength)));
}

MediaDescriptorInfo parseMedium(const QByteArray& payload)
{
    api::medium::Medium medium;
    if (!medium.ParseFromArray(payload.constData(), payload.size()))
        throw std::runtime_error("Could not deserialize protobuf data.");
    MediaDescriptorInfo info;
    info.bundleUpid = commons::UPID::fromString(medium.bundle_upid());
    info.bundleVersion = commons::VersionNumber::fromString(medium.bundle_version());
    for (const auto& entry : medium.local_artifacts()) {
        MediaDescriptorInfo::LocalArtifact artifact;
        // One text that does not parse throws and discards the whole medium.
        artifact.upid = commons::UPID::fromString(entry.upid());
        artifact.version = commons::VersionNumber::fromString(entry.version());
        artifact.filePath = QString::fromStdString(entry.filepath()).toStdWString();
        info.localArtifacts.append(artifact);
    }
    return info;
}

} // namespace zel::cloud::client
