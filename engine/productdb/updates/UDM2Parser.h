#pragma once

#include "productdb/updates/UpdateInfo2.h"

#include <engine/JSON.h>
#include <engine/SupportsLogging.h>

#include <functional>
#include <optional>
#include <utility>

namespace ZEL::PX3 {

// Decides whether a file of an update is kept; empty keeps every file.
using UpdateFileFilter = std::function<bool(const ZEL::PA::DownloadFileSetInfo&)>;

// Reads one update description of the account service. Nothing is thrown: every problem ends as a
// log line and, for a missing required member, the object's rejection.
class UDM2Parser : public SupportsLogging {
public:
    explicit UDM2Parser(UpdateFileFilter filter = {})
        : m_filter(std::move(filter)) {}

    bool parse(const JSON::Object& object);
    bool readUpid(const JSON::Object& object, const std::string& member, zel::commons::UPID& out);
    bool readUInt64(const JSON::Object& object, const std::string& member, std::uint64_t& out);
    bool readBool(const JSON::Object& object, const std::string& member, bool& out);
    bool readReleaseDate(const std::string& text);
    bool readPlatform(const JSON::Object& object);
    bool readFiles(const JSON::Object& object);
    bool readFileInfo(const JSON::Object& object);
    bool readDependencyList(const JSON::Object& object, bool requirements);
    bool readDependency(const JSON::Object& object, std::vector<UpdateDependency>& list, bool requirement);

    const UpdateInfo2& info() const { return m_info; }
    // The record, moved out: for the last use of the parser.
    UpdateInfo2 takeInfo() { return std::move(m_info); }

private:
    UpdateInfo2 m_info;
    UpdateFileFilter m_filter;
};

// The record of one update object, or nothing when the object is rejected.
std::optional<UpdateInfo2> readUpdateInfo(const JSON::Object& object, const UpdateFileFilter& filter);

} // namespace ZEL::PX3
