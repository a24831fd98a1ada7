/*
 * Builds descriptor files in memory, with switches to spoil single parts: the message is
 * serialized first, then wrapped in a 16-byte header.
 */
#include "MediumBytes.h"

#include "velmo/api/medium/proto/medium.pb.h"

namespace zel::cloud::client::test {

std::string mediumPayload(bool withVersion, bool artifactType, const std::string& bundle, const std::string& artifactPath)
{
    api::medium::Medium medium;
    medium.set_bundle_upid(bundle);
    if (withVersion)
        medium.set_bundle_version("2.1");
    auto* artifact = medium.add_local_artifacts();
    artifact->set_upid(kArtifact);
    artifact->set_version("1.0.3");
    artifact->set_filepath(artifactPath);
    if (artifactType)
        artifact->set_type(api::download::Artifact::new_product_type);
    // The partial form also serializes a message that lacks required fields.
    return medium.SerializePartialAsString();
}

QByteArray descriptor(const std::string& payload, int version, bool goodMagic, int headerLength, qint64 dataLength)
{
    QByteArray bytes("\x89WKM\r\n\x1a\n", 8);
    // Changes one byte, so the length stays right.
    if (!goodMagic)
        bytes[1] = 'X';
    bytes.append(char(version)).append(char(0));
    // A negative length means the payload's real size; other values let the header disagree with
    // it.
    const quint32 data = dataLength < 0 ? quint32(payload.size()) : quint32(dataLength);
    // Lowest byte first: 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.append(char((data >> (8 * i)) & 0xFF));
    bytes.append(char(headerLength & 0xFF)).append(char(headerLength >> 8));
    bytes.append(QByteArray::fromStdString(payload));
    return bytes;
}

} // namespace zel::cloud::client::test
