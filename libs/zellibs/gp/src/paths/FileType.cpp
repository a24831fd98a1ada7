/*
 * Keeps the process-wide registry of file types and finds the type that belongs to an extension.
 * Types are registered in order, the built-in ones being meant for the first slots, and extensions
 * are then added to them. One mutex guards both the list and the extensions of the registered
 * types. Callers get plain pointers into the registry, which stay valid until it is cleared.
 */
#include "gp/FileType.h"

#include "common/LibraryParts.h"
#include "gp/Text.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

namespace ZEL::GP {

namespace {

// byIndex reaches these slots only; types registered after them are found by extension or by the
// pointer that registerType returned.
constexpr int kBuiltInSlots = 16;
// Slots 0 to 2 carry this wildcard; it never equals a real extension.
const char* const kWildcard = "*";

std::mutex g_registryMutex;
// Held by pointer, so a FileType keeps its address while the registry grows.
std::deque<std::unique_ptr<FileType>> g_types;

// Plain ASCII without a NUL, whose letters the system's case mapping folds as ASCII does.
bool isPlainAscii(const std::string& text)
{
    for (const char c : text)
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameExtension(const std::string& a, const std::string& b)
{
    if (a == kWildcard || b == kWildcard)
        return false;
    // Asked for every file of a folder walk: two ASCII texts need no character decoding.
    if (isPlainAscii(a) && isPlainAscii(b))
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
    try {
        // The comparison can throw on text it cannot decode; the extensions then match only if
        // their bytes are equal.
        return compareUtf8(a.c_str(), b.c_str(), false) == 0;
    } catch (const std::out_of_range&) {
        return a == b;
    }
}

bool holds(const std::vector<std::string>& extensions, const std::string& wanted)
{
    return std::any_of(extensions.begin(), extensions.end(),
        [&](const std::string& extension) { return sameExtension(extension, wanted); });
}

} // namespace

FileType::FileType(std::string name, std::string pluralName)
    : m_name(std::move(name))
    , m_pluralName(std::move(pluralName))
{
}

std::vector<std::string> FileType::extensions() const
{
    // The lock covers the copy being made, so the caller's list is unaffected by later additions.
    std::lock_guard<std::mutex> lock(g_registryMutex);
    return m_extensions;
}

FileType* FileType::byIndex(int slot)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    if (slot < 0 || slot >= kBuiltInSlots || slot >= static_cast<int>(g_types.size()))
        return nullptr;
    return g_types[static_cast<std::size_t>(slot)].get();
}

// A null type stands for the first registered one. The members are read directly because calling
// extensions or byIndex here would lock the same non-recursive mutex again.
std::string FileType::primaryExtension(const FileType* type)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    if (!type)
        type = g_types.empty() ? nullptr : g_types.front().get();
    if (!type || type->m_extensions.empty())
        return {};
    return type->m_extensions.front();
}

FileType* FileType::registerType(const std::string& name, const std::string& pluralName)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_types.push_back(std::make_unique<FileType>(name, pluralName));
    return g_types.back().get();
}

void FileType::addExtension(const std::string& extension, FileType* type)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // Compares addresses without dereferencing type, so a null or unregistered pointer is ignored.
    const bool registered = std::any_of(g_types.begin(), g_types.end(),
        [&](const std::unique_ptr<FileType>& known) { return known.get() == type; });
    if (registered)
        type->m_extensions.push_back(extension);
}

// Takes the extension without its dot. The search goes on after a match, because a second type
// with the same extension makes the answer null.
FileType* FileType::findByExtension(const std::string& extension)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    FileType* found = nullptr;
    for (const auto& type : g_types) {
        if (!holds(type->m_extensions, extension))
            continue;
        if (found)
            return nullptr; // claimed by two types: no type
        found = type.get();
    }
    return found;
}

// Destroys the types, so pointers obtained earlier, including those stored in paths, must not be
// used afterwards.
void FileType::clearRegistry()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_types.clear();
}

namespace detail {

// Must run on an empty registry, since byIndex counts from the front. A second run without
// clearing would register "wav" for two types, and findByExtension would then return null for it.
void registerBuiltInFileTypes()
{
    struct BuiltIn {
        const char* name;
        const char* plural;
        std::vector<const char*> extensions;
    };
    // The order of the rows is the slot number: other code relies on slot 0 for unknown files and
    // slot 1 for directories.
    static const BuiltIn table[kBuiltInSlots] = {
        {"Unknown", "All Files", {kWildcard}},
        {"Directory", "Directories", {kWildcard}},
        {"Volume", "Volumes", {kWildcard}},
        {"WAV File", "WAV Files", {"wav"}},
        {"AIFF File", "AIFF Files", {"aif", "aiff"}},
        {"SD2 File", "SD2 Files", {"sd2"}},
        {"MIDI File", "MIDI Files", {"mid"}},
        {"Executable File", "Executable Files", {"exe", "com"}},
        {"Dynamic Link Library", "Dynamic Link Libraries", {"dll"}},
        {"GIF File", "GIF Files", {"gif"}},
        {"Bitmap File", "Bitmap Files", {"bmp"}},
        {"Picture File", "Picture Files", {"pic"}},
        {"JPEG File", "JPEG Files", {"jpeg", "jpg", "jpe", "jfif", "jif"}},
        {"PNG File", "PNG Files", {"png"}},
        {"True Type Font", "True Type Fonts", {"ttf"}},
        {"XML File", "XML Files", {"xml"}},
    };
    for (const BuiltIn& entry : table) {
        FileType* type = FileType::registerType(entry.name, entry.plural);
        for (const char* extension : entry.extensions)
            FileType::addExtension(extension, type);
    }
}

void clearFileTypes() { FileType::clearRegistry(); }

} // namespace detail

} // namespace ZEL::GP
