#pragma once

#include <optional>
#include <string>

namespace zel::devservice {

/// The files of a state folder, in which the service keeps what it issued between runs. Only the
/// owner may read them: they name accounts and the digests of live tokens.

/// Makes the folder (and its parents) and leaves it to its owner alone; throws
/// std::runtime_error naming it when it cannot.
void prepareStateFolder(const std::string& folder);

/// The whole file; nullopt when there is none. Throws std::runtime_error when it exists but cannot
/// be read.
std::optional<std::string> readStateFile(const std::string& file);

/// Replaces the file with `content` in one step (a reader sees the old or the new whole file,
/// never a part) with owner-only permissions; false when it could not.
bool writeStateFile(const std::string& file, const std::string& content);

/// The SHA-256 of the bytes as lower-case hex.
std::string sha256Hex(const std::string& bytes);

} // namespace zel::devservice
