#pragma once

#include "productdb/infodb/ProductInfoDB.h"

#include "support/Documents.h"

#include <engine/Engine.h>
#include <gp/FileStorage.h>
#include <gp/FileType.h>
#include <gp/Library.h>
#include <oslayer/DirectoryListing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace productdb_test {

// A test on a started platform library (file types, drives) of the test's own system root.
class StartedLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh system root has no drive C: folder yet; a real machine always has one.
        std::filesystem::create_directories(std::string(std::getenv("ZEL_SYSTEM_ROOT")) + "/drives/C");
        ASSERT_TRUE(ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion));
    }
    void TearDown() override
    {
        if (ZEL::GP::isInitialized())
            ZEL::GP::terminate();
    }
};

// A product-info database on the real engine's folders in the test's system root, keeping its
// log lines.
class RecordingInfoDB : public ZEL::PX3::ProductInfoDB {
public:
    RecordingInfoDB()
        : ProductInfoDB(ZEL::PX3::Engine::instance()) {}
    void log(const std::string& text, unsigned level) const override { lines.push_back({text, level}); }
    // Every line is kept, whatever the engine log's level.
    bool logs(unsigned) const override { return true; }
    bool logged(const std::string& text) const
    {
        for (const auto& line : lines)
            if (line.first == text)
                return true;
        return false;
    }
    std::size_t count(const std::string& text) const
    {
        std::size_t n = 0;
        for (const auto& line : lines)
            n += line.first == text;
        return n;
    }
    mutable std::vector<std::pair<std::string, unsigned>> lines;
};

inline ZEL::GP::Path enginePath(int kind)
{
    ZEL::GP::Path path;
    EXPECT_TRUE(ZEL::PX3::Engine::instance().getPath(kind, path)) << kind;
    return path;
}

inline ZEL::GP::Path fileIn(const ZEL::GP::Path& folder, const std::string& name)
{
    ZEL::GP::Path file(folder.getDirectory());
    file.setFileName(name);
    return file;
}

inline void writeFile(const ZEL::GP::Path& file, const std::string& text)
{
    ZEL::GP::Path folder(file.getDirectory());
    folder.createDirectories(true);
    ZEL::GP::Path typed = file;
    typed.setFileType(ZEL::GP::FileType::byIndex(15)); // any type lets the storage create the file
    ZEL::GP::FileStorage storage;
    ASSERT_TRUE(storage.open(typed, 2, 0)) << file.fullText;
    storage.write(text.data(), text.size());
    storage.close();
}

inline std::string readFile(const ZEL::GP::Path& file)
{
    ZEL::GP::FileStorage storage;
    if (!storage.open(file, 1, 0))
        return std::string();
    std::string text(storage.size(), '\0');
    storage.read(text.data(), text.size());
    return text;
}

// Removes every file of the folder, hidden ones included, so that a table row starts afresh.
inline void clearFolder(const ZEL::GP::Path& folder)
{
    auto listing = zel::os::DirectoryListing::open(folder.getDirectory());
    if (!listing)
        return;
    zel::os::FindEntry entry;
    while (listing->next(entry))
        if (entry.name != "." && entry.name != "..")
            fileIn(folder, entry.name).remove();
}

// "<Product>" elements wrapped in a product-hints document.
inline std::string hints(const std::string& products)
{
    return "<?xml version='1.0'?><ProductHints version='3' spec='1.0.16'>" + products + "</ProductHints>";
}

inline std::string product(const std::string& upid, const std::string& name, const std::string& more = std::string(),
    const std::string& attributes = std::string())
{
    return "<Product" + attributes + ">" + (upid.empty() ? "" : "<UPID>" + upid + "</UPID>") + "<Name>" + name + "</Name><Type>content</Type>" + more + "</Product>";
}

} // namespace productdb_test
