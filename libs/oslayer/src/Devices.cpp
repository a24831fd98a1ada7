/*
 * Keeps a table of devices and their drive letters in an SQLite database under the system root,
 * and copies INF files into the driver store. Public calls that need the table open their own
 * connection, do their work and close it, so processes share state only through the database and
 * the file system. Changes of several steps run inside DeviceTable::write, which commits or rolls
 * back as a whole. The outcome of a call is left in a per-thread error number, to be read on the
 * same thread before the next call.
 */
#include "oslayer/Devices.h"

#include "oslayer/HostPath.h"
#include "oslayer/InfFile.h"
#include "oslayer/Registry.h"
#include "oslayer/SystemRoot.h"

#include "RegistryStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace zel::os {

namespace {

using detail::Statement;

// One number for each thread, so calls on other threads do not disturb it; success overwrites it
// too.
thread_local std::uint32_t t_lastError = 0;
constexpr int kBusyTimeoutMs = 15000;

bool fail(std::uint32_t error)
{
    t_lastError = error;
    return false;
}

bool succeed()
{
    t_lastError = DeviceError::Success;
    return true;
}

std::uint32_t errorOf(int sqliteResult)
{
    // The low byte is the primary result code; masking lets extended codes, such as the variants
    // of SQLITE_BUSY, fall under their base case.
    switch (sqliteResult & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DeviceError::Busy;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY: return DeviceError::AccessDenied;
    default: return DeviceError::InvalidData;
    }
}

// One connection to the device table of the current system root, for one call.
class DeviceTable {
public:
    DeviceTable()
    {
        const std::string path = systemRootPath("devices/devices.db");
        // SQLite usually hands out a handle even when opening fails, so the destructor closes it
        // in that case too; a null handle is accepted there.
        m_result = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (m_result != SQLITE_OK)
            return;
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        // Switching to WAL needs the database for a moment and can report busy when several
        // processes open it together. It is tried up to 1500 times with 10 ms pauses; other
        // results end the loop at once.
        for (int waited = 0; waited < kBusyTimeoutMs; waited += 10) {
            m_result = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if ((m_result & 0xFF) != SQLITE_BUSY && (m_result & 0xFF) != SQLITE_LOCKED)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_result == SQLITE_OK)
            m_result = sqlite3_exec(m_db,
                "CREATE TABLE IF NOT EXISTS devices("
                " instance_id TEXT PRIMARY KEY COLLATE NOCASE, class_name TEXT NOT NULL,"
                " class_guid TEXT NOT NULL, hardware_ids BLOB NOT NULL,"
                " present INTEGER NOT NULL, inf TEXT NOT NULL);"
                "CREATE TABLE IF NOT EXISTS drives("
                " letter TEXT PRIMARY KEY, instance_id TEXT NOT NULL COLLATE NOCASE);",
                nullptr, nullptr, nullptr);
    }
    ~DeviceTable() { sqlite3_close_v2(m_db); }
    DeviceTable(const DeviceTable&) = delete;
    DeviceTable& operator=(const DeviceTable&) = delete;

    // Check this before using the connection: a failed open, WAL switch or table creation is kept
    // in m_result and reported by error().
    bool usable() const { return m_result == SQLITE_OK; }
    std::uint32_t error() const { return errorOf(m_result); }
    sqlite3* db() const { return m_db; }

    // BEGIN IMMEDIATE ... COMMIT around `work`, which answers an error number (0 commits).
    template <typename Work>
    std::uint32_t write(Work&& work)
    {
        // IMMEDIATE takes the write lock before the work reads anything, so what it reads stays
        // true until the commit. If the lock is not obtained, the work does not run.
        const int begin = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (begin != SQLITE_OK)
            return errorOf(begin);
        std::uint32_t error = work();
        if (error == 0) {
            const int commit = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            if (commit != SQLITE_OK)
                error = errorOf(commit);
        }
        // Reached when the work answers an error or the commit fails; it ends the transaction so
        // that nothing is half applied.
        if (error != 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    }

    // The condition is pasted into the SQL text, so pass only fixed text or values already
    // checked. The default leaves out devices that are not present.
    std::vector<DeviceRecord> devices(const char* where = "present = 1")
    {
        std::vector<DeviceRecord> out;
        const std::string sql = std::string("SELECT instance_id, class_name, class_guid, hardware_ids, present, inf"
                                            " FROM devices WHERE ")
            + where + " ORDER BY instance_id";
        Statement select(m_db, sql.c_str());
        while (select.step() == SQLITE_ROW) {
            DeviceRecord record;
            record.instanceId = select.text(0);
            record.className = select.text(1);
            record.classGuid = select.text(2);
            record.hardwareIds = regMultiStringFromBytes(select.blob(3));
            record.present = select.integer(4) != 0;
            record.installedInf = select.text(5);
            Statement drives(m_db, "SELECT letter FROM drives WHERE instance_id = ?1 ORDER BY letter");
            drives.bind(1, record.instanceId);
            // Letters are joined in order into one string: a device with E and D gives "DE".
            while (drives.step() == SQLITE_ROW)
                record.driveLetters += drives.text(0);
            out.push_back(std::move(record));
        }
        return out;
    }

private:
    sqlite3* m_db = nullptr;
    int m_result = SQLITE_OK;
};

// Takes a Windows path and maps it to the host. The error is set only when nothing is returned; an
// empty file is a valid, empty result.
std::optional<std::string> readWholeFile(const std::string& windowsPath, std::uint32_t& error)
{
    const std::optional<std::string> host = toHostPath(windowsPath);
    if (!host) {
        error = DeviceError::FileNotFound;
        return std::nullopt;
    }
    std::ifstream in(*host, std::ios::binary);
    if (!in) {
        error = errno == EACCES ? DeviceError::AccessDenied : DeviceError::FileNotFound;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An INF's text in the driver store's order of encodings: UTF-16LE with its mark becomes UTF-8.
std::string infText(const std::string& bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string wide;
        // Pairs are joined low byte first, from behind the mark: FF FE 5B 00 gives "[". An odd
        // last byte is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return utf16ToUtf8(wide);
    }
    return bytes;
}

// Ignores case byte by byte. The sizes are compared first because std::equal reads as many bytes
// of b as a has.
bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

// The driver store's copy of an INF; the same content keeps its name.
std::uint32_t storeInf(const std::string& infPath, std::string& storedPath)
{
    std::uint32_t error = 0;
    const std::optional<std::string> content = readWholeFile(infPath, error);
    if (!content)
        return error;
    const std::string folder = "C:\\Windows\\INF";
    const std::optional<std::string> hostFolder = toHostPath(folder);
    if (!hostFolder || !makeHostFolders(*hostFolder))
        return DeviceError::AccessDenied;
    // Goes through oem0.inf, oem1.inf and so on until a file has the same content or a name is
    // free. If oem0.inf differs and oem1.inf does not exist, the copy becomes oem1.inf.
    for (int n = 0;; ++n) {
        const std::string name = "oem" + std::to_string(n) + ".inf";
        const std::string host = *hostFolder + "/" + name;
        std::ifstream existing(host, std::ios::binary);
        if (existing) {
            std::ostringstream text;
            text << existing.rdbuf();
            if (text.str() != *content)
                continue;
        } else {
            std::ofstream out(host, std::ios::binary);
            out << *content;
            if (!out.flush())
                return DeviceError::AccessDenied;
        }
        // The caller gets the Windows form of the path, not the host path used for the file
        // access.
        storedPath = folder + "\\" + name;
        return 0;
    }
}

} // namespace

std::uint32_t lastDeviceError() { return t_lastError; }

namespace detail {
void setLastDeviceError(std::uint32_t error) { t_lastError = error; }
} // namespace detail

bool listPresentDevices(std::vector<DeviceRecord>& devices)
{
    DeviceTable table;
    if (!table.usable())
        return fail(table.error());
    devices = table.devices();
    return succeed();
}

// Can be called twice: with a null or short buffer it sets the type and the needed size and fails
// with InsufficientBuffer, then a buffer of that size gets the bytes.
bool readHardwareIdProperty(const std::string& instanceId, std::uint8_t* buffer, std::size_t size,
    std::uint32_t& type, std::size_t& required)
{
    DeviceTable table;
    if (!table.usable())
        return fail(table.error());
    Statement select(table.db(), "SELECT hardware_ids FROM devices WHERE instance_id = ?1");
    select.bind(1, instanceId);
    if (select.step() != SQLITE_ROW)
        return fail(DeviceError::NoSuchDevinst);
    // The stored bytes are handed out unchanged, in the form regMultiStringBytes gave them when
    // the device was created.
    const std::vector<std::uint8_t> bytes = select.blob(0);
    type = RegType::MultiString;
    required = bytes.size();
    if (!buffer || size < bytes.size())
        return fail(DeviceError::InsufficientBuffer);
    std::copy(bytes.begin(), bytes.end(), buffer);
    return succeed();
}

// Reads the class from the INF's Version section. Each way of failing has its own error number,
// and the outputs are not touched until the class name has been found.
bool infClass(const std::string& infPath, std::string& className, std::string& classGuid)
{
    std::uint32_t error = 0;
    const std::optional<std::string> bytes = readWholeFile(infPath, error);
    if (!bytes)
        return fail(error);
    InfFile inf;
    if (!inf.parse(infText(*bytes)))
        return fail(DeviceError::InvalidData);
    if (!inf.hasSection("Version"))
        return fail(DeviceError::SectionNotFound);
    const std::optional<std::string> name = inf.value("Version", "Class");
    if (!name || name->empty())
        return fail(DeviceError::LineNotFound);
    className = *name;
    // A missing ClassGUID is no failure; the caller gets an empty string.
    classGuid = inf.value("Version", "ClassGUID").value_or("");
    return succeed();
}

// Creates a device under the lowest free number of its class, such as ROOT\MEDIA\0000 and then
// ROOT\MEDIA\0001 for class "Media". The class name is kept as given in its own column; only the
// id uses upper case.
bool createRootDevice(const std::string& className, const std::string& classGuid,
    const std::vector<std::string>& hardwareIds, std::string& instanceId)
{
    if (className.empty() || className.size() > 32)
        return fail(DeviceError::InvalidParameter);
    DeviceTable table;
    if (!table.usable())
        return fail(table.error());
    std::string upperClass = className;
    std::transform(upperClass.begin(), upperClass.end(), upperClass.begin(),
        [](unsigned char c) { return std::toupper(c); });
    const std::uint32_t error = table.write([&]() -> std::uint32_t {
        // Ends at 9999, the last number of four digits; if none is free, the call fails with
        // DeviceInstanceExists.
        for (int n = 0; n < 10000; ++n) {
            char number[8];
            std::snprintf(number, sizeof number, "%04d", n);
            const std::string id = "ROOT\\" + upperClass + "\\" + number;
            // A taken id is skipped without an error, and the change count below tells whether the
            // row went in. The new device starts as present and with no INF.
            Statement insert(table.db(), "INSERT OR IGNORE INTO devices VALUES (?1, ?2, ?3, ?4, 1, '')");
            insert.bind(1, id).bind(2, className).bind(3, classGuid).bindBlob(4, regMultiStringBytes(hardwareIds));
            const int step = insert.step();
            if (step != SQLITE_DONE)
                return errorOf(step);
            if (sqlite3_changes(table.db()) == 1) {
                // Set before the commit, so the id counts only if the whole call returns true.
                instanceId = id;
                return 0;
            }
        }
        return DeviceError::DeviceInstanceExists;
    });
    return error ? fail(error) : succeed();
}

bool removeDevice(const std::string& instanceId)
{
    DeviceTable table;
    if (!table.usable())
        return fail(table.error());
    const std::uint32_t error = table.write([&]() -> std::uint32_t {
        Statement remove(table.db(), "DELETE FROM devices WHERE instance_id = ?1");
        remove.bind(1, instanceId);
        if (remove.step() != SQLITE_DONE)
            return DeviceError::InvalidData;
        // No row deleted means an unknown id, which is reported as an error instead of success.
        if (sqlite3_changes(table.db()) == 0)
            return DeviceError::NoSuchDevinst;
        // The tables have no foreign key, so the letters are removed by hand in the same
        // transaction; otherwise they would point to a device that is gone.
        Statement drives(table.db(), "DELETE FROM drives WHERE instance_id = ?1");
        drives.bind(1, instanceId);
        return drives.step() == SQLITE_DONE ? 0 : DeviceError::InvalidData;
    });
    return error ? fail(error) : succeed();
}

bool copyOemInf(const std::string& infPath, std::string& storedPath)
{
    const std::uint32_t error = storeInf(infPath, storedPath);
    return error ? fail(error) : succeed();
}

// Points the present devices with a matching hardware id to the stored copy of an INF. The copy is
// made first because the rows record its path, not the path the caller gave.
bool updateDriverForDevices(const std::string& hardwareId, const std::string& infPath)
{
    std::string storedPath;
    std::uint32_t error = storeInf(infPath, storedPath);
    if (error)
        return fail(error);
    DeviceTable table;
    if (!table.usable())
        return fail(table.error());
    error = table.write([&]() -> std::uint32_t {
        int updated = 0;
        // The list is read in full before the first update, so the updates do not disturb a
        // running query.
        for (const DeviceRecord& device : table.devices()) {
            // One equal id in the device's list is enough, compared without regard to case.
            if (std::none_of(device.hardwareIds.begin(), device.hardwareIds.end(),
                    [&](const std::string& id) { return sameText(id, hardwareId); }))
                continue;
            Statement update(table.db(), "UPDATE devices SET inf = ?1 WHERE instance_id = ?2");
            update.bind(1, storedPath).bind(2, device.instanceId);
            if (update.step() != SQLITE_DONE)
                return DeviceError::InvalidData;
            ++updated;
        }
        // A hardware id that matches no present device is an error, not an empty success.
        return updated ? 0 : DeviceError::NoSuchDevinst;
    });
    return error ? fail(error) : succeed();
}

bool attachDriveLetter(const std::string& instanceId, char letter)
{
    DeviceTable table;
    if (!table.usable())
        return fail(table.error());
    const std::string drive(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    const std::uint32_t error = table.write([&]() -> std::uint32_t {
        // Checked in the same transaction as the insert, so the device cannot be removed by
        // another process in between.
        Statement exists(table.db(), "SELECT 1 FROM devices WHERE instance_id = ?1");
        exists.bind(1, instanceId);
        if (exists.step() != SQLITE_ROW)
            return DeviceError::NoSuchDevinst;
        // The letter is the primary key, so attaching one already in use moves it to this device.
        // One device may hold several letters.
        Statement insert(table.db(), "INSERT OR REPLACE INTO drives VALUES (?1, ?2)");
        insert.bind(1, drive).bind(2, instanceId);
        return insert.step() == SQLITE_DONE ? 0 : DeviceError::InvalidData;
    });
    return error ? fail(error) : succeed();
}

bool detachDriveLetter(char letter)
{
    DeviceTable table;
    if (!table.usable())
        return fail(table.error());
    const std::string drive(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    // A single statement commits by itself, so no explicit transaction is used. Detaching a letter
    // that is not attached also succeeds.
    Statement remove(table.db(), "DELETE FROM drives WHERE letter = ?1");
    remove.bind(1, drive);
    return remove.step() == SQLITE_DONE ? succeed() : fail(DeviceError::InvalidData);
}

// Finds the device behind a letter, in either case. An empty result comes with an error number,
// which tells an unusable table from a letter without a device.
std::optional<DeviceRecord> deviceOfDrive(char letter)
{
    DeviceTable table;
    if (!table.usable()) {
        fail(table.error());
        return std::nullopt;
    }
    const std::string drive(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    // Replaces the default condition, so the device is found whether or not it is marked present.
    const std::string where = "instance_id = (SELECT instance_id FROM drives WHERE letter = '" + drive + "')";
    // Only A to Z reaches the query, because the letter is part of the SQL text; other characters
    // give an empty list and thus NoSuchDevinst.
    std::vector<DeviceRecord> found = drive[0] >= 'A' && drive[0] <= 'Z' ? table.devices(where.c_str())
                                                                         : std::vector<DeviceRecord>{};
    if (found.empty()) {
        fail(DeviceError::NoSuchDevinst);
        return std::nullopt;
    }
    succeed();
    // There is at most one match, since both the letter and the instance id are primary keys.
    return found.front();
}

} // namespace zel::os
