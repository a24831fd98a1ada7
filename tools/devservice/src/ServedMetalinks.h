#pragma once

#include "devservice/Catalogue.h"

#include <map>
#include <string>

namespace zel::devservice {

class FileServer;

/// The catalogue's metalink documents, built from the files the file server serves: each names its
/// file by the server's real address with the file's size and SHA-256, as the account service
/// describes a download. A file missing below `folder` is copied from the samples made at build
/// time, or else made first when its entry gives a sample size (the repository holds no binary
/// samples). Throws std::runtime_error naming a file that is
/// missing or cannot be read. The service writes its documents itself, as the real service would,
/// so that the client's reader is tested against an independent writer.
/// The host path of a served file below `folder`, copied there first from the samples made at
/// build time when missing; empty when neither has it.
std::string servedFile(const std::string& folder, const std::string& relative);

std::map<std::string, std::string> buildServedMetalinks(const std::vector<Catalogue::ServedMetalink>& entries,
    const std::string& folder, const FileServer& server);

} // namespace zel::devservice
