#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace zel::cloud::client {

// A private hidden working folder at the root of the system drive, shared by the processes of one
// user and guarded by its "lock_file": only the process that holds the lock removes the folder
// at the end. When the folder cannot be used, the user's temporary folder is used instead
// (never locked, never removed).
class TemporaryWorkingDirectory {
public:
    // `name`: the folder's name, ".velmora.tmp" for the client.
    explicit TemporaryWorkingDirectory(const QString& name);
    ~TemporaryWorkingDirectory();
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    // Host path of the folder; a folder that was deleted meanwhile is made again first.
    QString path();
    // Makes the folder at `path` or falls back to the temporary folder.
    void create(const QString& path);

private:
    QString m_path;
    bool m_owned = false;
    std::unique_ptr<QLockFile> m_lock;
};

// Makes a private folder at `path` when nothing is there; an existing folder counts only when it
// is a real folder of the current user. True when such a folder exists afterwards.
bool createHiddenDirectory(const QString& path);

} // namespace zel::cloud::client
