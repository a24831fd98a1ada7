#include "devservice/Catalogue.h"

#include <cpprest/json.h>
#include <google/protobuf/util/json_util.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel::devservice {

namespace {

using utility::conversions::to_utf8string;

std::string text(const web::json::value& object, const char* key)
{
    const auto name = utility::conversions::to_string_t(key);
    return object.has_field(name) ? to_utf8string(object.at(name).as_string()) : std::string();
}

const web::json::array& arrayOf(const web::json::value& object, const char* key)
{
    static const web::json::value empty = web::json::value::array();
    const auto name = utility::conversions::to_string_t(key);
    return object.has_field(name) ? object.at(name).as_array() : empty.as_array();
}

template <typename Message>
Message messageFromJson(const web::json::value& value)
{
    Message message;
    const auto status = google::protobuf::util::JsonStringToMessage(to_utf8string(value.serialize()), &message);
    if (!status.ok())
        throw std::runtime_error(status.ToString());
    return message;
}

} // namespace

Catalogue::Catalogue(Catalogue&& other) noexcept
    : applicationToken(std::move(other.applicationToken))
    , resources(std::move(other.resources))
    , toggles(std::move(other.toggles))
    , changelogs(std::move(other.changelogs))
    , artifacts(std::move(other.artifacts))
    , servedMetalinks(std::move(other.servedMetalinks))
    , productHints(std::move(other.productHints))
    , m_metalinks(std::move(other.m_metalinks))
    , m_users(std::move(other.m_users))
{
}

Catalogue Catalogue::load(const std::string& dataFile)
{
    std::ifstream file(dataFile);
    if (!file)
        throw std::runtime_error("cannot open the data file " + dataFile);
    std::stringstream content;
    content << file.rdbuf();

    Catalogue catalogue;
    try {
        const web::json::value root = web::json::value::parse(content.str());
        catalogue.applicationToken = text(root, "applicationToken");
        for (const auto& user : arrayOf(root, "users")) {
            User entry{text(user, "username"), text(user, "password"), text(user, "userId"), {}};
            for (const auto& upid : arrayOf(user, "ownedProducts"))
                entry.ownedProducts.push_back(to_utf8string(upid.as_string()));
            catalogue.m_users.push_back(std::move(entry));
        }
        for (const auto& mapping : arrayOf(root, "resources"))
            catalogue.resources.push_back(messageFromJson<Mapping>(mapping));
        for (const auto& product : arrayOf(root, "toggles")) {
            Toggles& list = catalogue.toggles[text(product, "upid")];
            for (const auto& toggle : arrayOf(product, "featureToggles"))
                list.emplace_back(text(toggle, "key"), text(toggle, "value"));
        }
        for (const auto& entry : arrayOf(root, "changelogs"))
            catalogue.changelogs[text(entry, "upid")] = text(entry, "html");
        for (const char* type : {"full-products", "updates", "players"}) {
            auto& list = catalogue.artifacts[type];
            for (const auto& artifact : arrayOf(root.at(U("downloads")), type))
                list.push_back(messageFromJson<zel::cloud::api::download::Artifact>(artifact));
        }
        for (const auto& entry : arrayOf(root, "metalinks")) {
            ServedMetalink served{text(entry, "path"), text(entry, "file"), 0};
            if (entry.has_field(U("sampleSize")))
                served.sampleSize = entry.at(U("sampleSize")).as_number().to_uint64();
            if (served.path.empty() || served.file.empty())
                throw std::runtime_error("a metalink needs a path and a file");
            catalogue.servedMetalinks.push_back(std::move(served));
        }
        catalogue.productHints = text(root, "productHints");
    } catch (const std::exception& e) {
        throw std::runtime_error("the data file " + dataFile + " is not a valid catalogue: " + e.what());
    }
    return catalogue;
}

std::optional<std::string> Catalogue::metalink(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_metalinksMutex);
    const auto found = m_metalinks.find(path);
    return found == m_metalinks.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void Catalogue::setMetalinks(std::map<std::string, std::string> documents)
{
    std::lock_guard<std::mutex> lock(m_metalinksMutex);
    m_metalinks = std::move(documents);
}

void Catalogue::setMetalink(const std::string& path, const std::string& document)
{
    std::lock_guard<std::mutex> lock(m_metalinksMutex);
    m_metalinks[path] = document;
}

std::optional<Catalogue::User> Catalogue::findUser(const std::string& username) const
{
    std::lock_guard<std::mutex> lock(m_usersMutex);
    for (const User& user : m_users) {
        if (user.username == username)
            return user;
    }
    return std::nullopt;
}

bool Catalogue::addUser(const User& user)
{
    std::lock_guard<std::mutex> lock(m_usersMutex);
    for (const User& existing : m_users) {
        if (existing.username == user.username)
            return false;
    }
    m_users.push_back(user);
    return true;
}

} // namespace zel::devservice
