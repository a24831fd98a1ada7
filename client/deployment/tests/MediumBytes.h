#pragma once

#include <QByteArray>

#include <string>

namespace zel::cloud::client::test {

inline const std::string kBundle = "11111111-2222-3333-4444-555555555555";
inline const std::string kArtifact = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
inline const std::string kArtifactPath = "Installers/Setup \"A\" & B.exe";

// A serialized medium message with one new-product installer at the path given.
std::string mediumPayload(bool withVersion = true, bool artifactType = true, const std::string& bundle = kBundle,
    const std::string& artifactPath = kArtifactPath);

// A descriptor file: magic, version, data length, header length, then the payload.
QByteArray descriptor(const std::string& payload, int version = 1, bool goodMagic = true, int headerLength = 16,
    qint64 dataLength = -1);

} // namespace zel::cloud::client::test
