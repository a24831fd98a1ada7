#pragma once

#include <string>
#include <vector>

namespace ZEL::GP {

// A registered file type: display names and extensions (without dot, the first is the primary one).
// Types live in one process-wide list in registration order until library shutdown; paths point at
// them and never own them. Library start registers the 16 built-in types first (slots 0 to 15):
// slot 0 "Unknown" stands for any type in filters, slot 1 "Directory", slot 2 "Volume".
class FileType {
public:
    FileType(std::string name, std::string pluralName);

    const std::string& name() const { return m_name; }
    const std::string& pluralName() const { return m_pluralName; }
    std::vector<std::string> extensions() const;

    // The built-in type of a slot (0 to 15); null for another slot or before library start.
    static FileType* byIndex(int slot);
    // First extension of the type, or of slot 0 when no type is given ("exe", "dll", "xml").
    static std::string primaryExtension(const FileType* type);
    // Appends a new type to the registry and returns it.
    static FileType* registerType(const std::string& name, const std::string& pluralName);
    // Appends an extension to a registered type; nothing happens for a type that is not registered.
    static void addExtension(const std::string& extension, FileType* type);

    // The one registered type that claims the extension (without dot, any case), ignoring slot 0's
    // wildcard; null when no type or more than one claims it.
    static FileType* findByExtension(const std::string& extension);

    // Empties the registry (library shutdown); every type pointer becomes invalid.
    static void clearRegistry();

private:
    std::string m_name;
    std::string m_pluralName;
    std::vector<std::string> m_extensions; // guarded by the registry lock
};

} // namespace ZEL::GP
