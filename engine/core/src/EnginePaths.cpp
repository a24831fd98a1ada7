/*
 * Turns a numeric path kind into a folder or file path, drawing on registry values, the system's
 * known folders and fixed fallbacks. getPath clears its output first and then handles the kind;
 * openUserKey and openSystemKey open a registry key on first need and keep it open for later
 * calls. m_keyMutex covers both keys, and the open methods take it themselves, so getPath locks it
 * again only around each read.
 */
#include "engine/Engine.h"

namespace ZEL::PX3 {

namespace {

constexpr std::uint32_t kUserRead = ZEL::GP::RegistryKey::UserHive | ZEL::GP::RegistryKey::Read;
constexpr std::uint32_t kMachineRead = ZEL::GP::RegistryKey::MachineHive | ZEL::GP::RegistryKey::Read;

// A registry text that names a folder, as a folder path.
ZEL::GP::Path folderPath(const std::string& text)
{
    ZEL::GP::Path path;
    path.setDirectory(text);
    return path;
}

} // namespace

bool Engine::openUserKey()
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    // A failed open is not remembered, so the next call tries again.
    if (m_userKey.isOpen() || ZEL::GP::openMakerRegistryKey(m_userKey, "Praxide", kUserRead))
        return true;
    log("Could not open Praxide User-Registry", 2);
    return false;
}

bool Engine::openSystemKey()
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    if (m_systemKey.isOpen() || ZEL::GP::openMakerRegistryKey(m_systemKey, "Praxide", kMachineRead))
        return true;
    log("Could not open Praxide System-Registry", 2);
    return false;
}

bool Engine::getPath(std::int32_t kind, ZEL::GP::Path& path, bool)
{
    path.clear();
    // A user-key text value; empty when the key or the value is missing.
    auto userText = [this](const char* name) {
        std::string text;
        // openUserKey takes and releases m_keyMutex itself; holding that non-recursive mutex
        // across this call would deadlock.
        if (openUserKey()) {
            std::lock_guard<std::mutex> lock(m_keyMutex);
            if (!m_userKey.readString(name, text))
                text.clear();
        }
        return text;
    };
    switch (kind) {
    case 0:
    case 1: {
        if (!openSystemKey())
            return false;
        std::string folder;
        {
            std::lock_guard<std::mutex> lock(m_keyMutex);
            if (!m_systemKey.readString("InstallDir", folder))
                folder.clear();
        }
        // A missing value and an empty one are treated alike.
        if (folder.empty()) {
            log("Could not read Praxide InstallDir from Registry", 1);
            return false;
        }
        path = folderPath(folder);
        // No separator is added, so this relies on fullText ending in one: `C:\App\` becomes
        // `C:\App\conf\`.
        if (kind == 1)
            path = folderPath(path.fullText + "conf\\");
        return true;
    }
    case 2:
    case 3:
    case 8:
    case 9: {
        // Kinds 3 and 9 use the x86 folder. Kinds 2 and 3 add the Praxide subfolder, while 8 and 9
        // return the shared folder itself.
        const bool x86 = kind == 3 || kind == 9;
        ZEL::GP::Path common;
        if (!(x86 ? common.commonProgramFilesX86(true) : common.commonProgramFiles(true))) {
            log(x86 ? "Could not retrieve shared program directory (x86)" : "Could not retrieve shared program directory", 1);
            return false;
        }
        path = kind <= 3 ? folderPath(common.getDirectory(true) + "Praxide") : common;
        return true;
    }
    case 4: {
        // Built in a local, so `path` stays cleared when the folder cannot be found or created.
        ZEL::GP::Path folder;
        if (!folder.documentsFolder(true, "Praxide"))
            return false;
        if (!folder.directoryExists() && !folder.createDirectories(true))
            return false;
        path = folder;
        return true;
    }
    case 5: {
        // Either name of the value works: "DownloadLocation", then "UserDir".
        std::string folder = userText("DownloadLocation");
        if (folder.empty())
            folder = userText("UserDir");
        if (!folder.empty()) {
            path = folderPath(folder);
            return true;
        }
        log("Could not read Praxide UserDir from Registry", 6);
        return path.desktopFolder();
    }
    case 6:
    case 7: {
        const std::string file = userText(kind == 6 ? "LogFile" : "Database");
        if (!file.empty()) {
            path.setFromText(file);
            return true;
        }
        // Without a registry value both kinds fall back on the documents folder, which kind 4
        // creates when missing; only kind 7 adds a file name.
        if (!getPath(4, path))
            return false;
        if (kind == 7)
            path.setFileName("Products.db");
        return true;
    }
    case 10:
        if (path.tempFolder())
            return true;
        log("Could not retrieve the temporary folder", 1);
        path.clear();
        return false;
    case 11:
        // The folder may be named in `path` and yet not exist on disk, so the failure way below
        // clears it again.
        if (path.localAppData(true, "Orvane") && path.directoryExists())
            return true;
        path.clear();
        return false;
    default:
        return false;
    }
}

} // namespace ZEL::PX3
