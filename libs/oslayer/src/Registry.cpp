/*
 * Emulates the Windows registry on top of an SQLite database, with one table for keys and one for
 * values. A call first turns its key into a stored hive name and path, then runs its SQL in a
 * callback while the process-wide store lock is held. Reads check that the key exists and then
 * query; changes do both inside one write transaction, which is rolled back when the callback
 * answers anything but 0. Results are Windows codes, and the matching text goes to the calling
 * thread's last-error string, which a successful run clears.
 */
#include "oslayer/Registry.h"

#include "RegistryStore.h"

#include <strings.h>

namespace zel::os {

using detail::RegistryStore;
using detail::Statement;

namespace {

// These names are written to the hive columns, which compare by exact case, so changing one would
// cut off the rows already stored under it. A hive other than CurrentUser counts as HKLM.
const char* hiveName(Hive hive) { return hive == Hive::CurrentUser ? "HKCU" : "HKLM"; }

bool equalsIgnoringCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The stored form of a key path: components joined by one backslash, the 32-bit view of
// HKLM\SOFTWARE redirected below WOW6432Node.
std::string storedPath(const RegKeyPath& key)
{
    std::vector<std::string> parts;
    std::string current;
    // The added backslash closes the last component, so no extra step is needed after the loop.
    // Empty components are dropped: "\Software\\Acme\" gives "Software" and "Acme".
    for (char c : key.path + "\\") {
        if (c == '\\') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // A 32-bit "SOFTWARE\Acme" becomes "SOFTWARE\WOW6432Node\Acme", and "SOFTWARE" alone becomes
    // "SOFTWARE\WOW6432Node". A path that already names the node is left as it is, so it is not
    // inserted twice.
    if (key.hive == Hive::LocalMachine && key.view == RegistryView::View32 && !parts.empty()
        && equalsIgnoringCase(parts[0], "SOFTWARE") && (parts.size() < 2 || !equalsIgnoringCase(parts[1], "WOW6432Node")))
        parts.insert(parts.begin() + 1, "WOW6432Node");
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "\\") + part;
    return joined;
}

// Splits at the last backslash: "A\B\C" has the parent "A\B". A top-level key has the empty string
// as parent, which is also the stored path of the hive's root, so listing the root's subkeys needs
// no special case.
std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string leafOf(const std::string& path)
{
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs `work(store)` with the store open and locked; answers its Windows code.
template <typename Work>
long withStore(Work&& work)
{
    long error = 0;
    // Declared out here so that the lock lasts until the work is done and the result is known. The
    // mutex is not recursive: work that calls one of the public registry functions would block on
    // itself.
    std::unique_lock<std::mutex> lock;
    RegistryStore* store = RegistryStore::acquire(error, lock);
    if (!store)
        return error;
    const long result = work(*store);
    if (result == 0)
        detail::setLastRegistryError({});
    return result;
}

// Success when the key exists (the hive's root always does), FileNotFound when not, else a store error.
long findKey(RegistryStore& store, const char* hive, const std::string& path)
{
    // The root has no row of its own, so it is answered before the query.
    if (path.empty())
        return 0;
    Statement query(store.db(), "SELECT 1 FROM keys WHERE hive = ?1 AND path = ?2");
    const int step = query.bind(1, std::string(hive)).bind(2, path).step();
    if (step == SQLITE_ROW)
        return 0;
    if (step == SQLITE_DONE) {
        detail::setLastRegistryError("no such key: " + path);
        return RegError::FileNotFound;
    }
    return store.fail(step, "cannot look up a key");
}

// A key as the store keeps it.
struct StoredKey {
    std::string hive;
    std::string path;
};

StoredKey storedKey(const RegKeyPath& key) { return {hiveName(key.hive), storedPath(key)}; }

// Runs `work(store, key)` on an existing key, with the store open and locked.
template <typename Work>
long readExistingKey(const RegKeyPath& key, Work&& work)
{
    // The path is worked out before the lock is taken, and the callback gets this same stored
    // form, so the check and the work cannot disagree about the key.
    const StoredKey stored = storedKey(key);
    return withStore([&](RegistryStore& store) -> long {
        if (long error = findKey(store, stored.hive.c_str(), stored.path))
            return error;
        return work(store, stored);
    });
}

// The same inside one write transaction.
template <typename Work>
long writeExistingKey(const RegKeyPath& key, Work&& work)
{
    const StoredKey stored = storedKey(key);
    return withStore([&](RegistryStore& store) {
        // The existence check belongs inside the transaction: BEGIN IMMEDIATE already holds the
        // write lock, so another process cannot delete the key between the check and the change.
        return store.write([&]() -> long {
            if (long error = findKey(store, stored.hive.c_str(), stored.path))
                return error;
            return work(store, stored);
        });
    });
}

// For statements that yield no rows: a row would count as a failure too. An error from preparing
// the statement also arrives here, through step().
long runToDone(RegistryStore& store, Statement& statement, const char* what)
{
    const int step = statement.step();
    return step == SQLITE_DONE ? 0 : store.fail(step, what);
}

std::string likePrefix(const std::string& path)
{
    std::string escaped;
    for (char c : path) {
        // '%' and '_' are wildcards in LIKE, so they are escaped, and so is the escape sign
        // itself. "my_app" becomes "my!_app\%", which does not match "myXapp\sub". The backslash
        // before the final '%' keeps a sibling such as "my_app2" out.
        if (c == '%' || c == '_' || c == '!')
            escaped += '!';
        escaped += c;
    }
    return escaped + "\\%";
}

} // namespace

long regKeyExists(const RegKeyPath& key)
{
    return readExistingKey(key, [](RegistryStore&, const StoredKey&) { return 0L; });
}

// Creates the missing ancestors along with the key, all in one transaction, so a failure leaves no
// half-built path. An existing key is a success with `created` false, and so is the empty path,
// for which the loop does not run.
long regCreateKey(const RegKeyPath& key, bool* created)
{
    const std::string path = storedPath(key);
    const std::string hive = hiveName(key.hive);
    bool isNew = false;
    const long result = withStore([&](RegistryStore& store) {
        return store.write([&]() -> long {
            std::string prefix;
            // Goes from the top down, one prefix a turn: "A\B\C" inserts "A", then "A\B", then
            // "A\B\C", with the parents "", "A" and "A\B". The parent column is what subkey
            // listing and the subkey check in deletion go by.
            for (std::size_t start = 0; start < path.size();) {
                std::size_t end = path.find('\\', start);
                if (end == std::string::npos)
                    end = path.size();
                prefix = path.substr(0, end);
                Statement insert(store.db(),
                    "INSERT OR IGNORE INTO keys(hive, path, parent, name) VALUES(?1, ?2, ?3, ?4)");
                insert.bind(1, hive).bind(2, prefix).bind(3, parentOf(prefix)).bind(4, leafOf(prefix));
                if (long error = runToDone(store, insert, "cannot create a key"))
                    return error;
                // An ignored insert changes no row. Each turn overwrites the flag, so after the
                // loop it speaks for the last component, the key asked for, and not for its
                // ancestors.
                isNew = sqlite3_changes(store.db()) > 0;
                start = end + 1;
            }
            return 0;
        });
    });
    // The flag is set only after the commit, so it is false when the transaction was rolled back.
    if (created)
        *created = result == 0 && isNew;
    return result;
}

long regDeleteKey(const RegKeyPath& key)
{
    // The root cannot be deleted; this is answered without opening the store.
    if (storedPath(key).empty())
        return RegError::AccessDenied;
    return writeExistingKey(key, [](RegistryStore& store, const StoredKey& stored) -> long {
        Statement children(store.db(), "SELECT 1 FROM keys WHERE hive = ?1 AND parent = ?2 LIMIT 1");
        if (children.bind(1, stored.hive).bind(2, stored.path).step() == SQLITE_ROW) {
            detail::setLastRegistryError("key has subkeys: " + stored.path);
            return RegError::AccessDenied;
        }
        // Values are tied to their key only by hive and path, with no foreign key, so they must be
        // deleted explicitly. Left behind, they would reappear when a key of the same path is
        // created again.
        Statement values(store.db(), "DELETE FROM vals WHERE hive = ?1 AND path = ?2");
        values.bind(1, stored.hive).bind(2, stored.path);
        Statement self(store.db(), "DELETE FROM keys WHERE hive = ?1 AND path = ?2");
        self.bind(1, stored.hive).bind(2, stored.path);
        if (long error = runToDone(store, values, "cannot delete values"))
            return error;
        return runToDone(store, self, "cannot delete a key");
    });
}

// Deletes the key with its values and everything below it. For the root it empties the whole hive,
// and the root itself still counts as existing afterwards.
long regDeleteTree(const RegKeyPath& key)
{
    return writeExistingKey(key, [](RegistryStore& store, const StoredKey& stored) -> long {
        // The root's condition has only the first parameter, which is why the other two are bound
        // below only for a non-empty path.
        const char* where = stored.path.empty() ? "hive = ?1" : "hive = ?1 AND (path = ?2 OR path LIKE ?3 ESCAPE '!')";
        for (const char* table : {"vals", "keys"}) {
            Statement erase(store.db(), (std::string("DELETE FROM ") + table + " WHERE " + where).c_str());
            erase.bind(1, stored.hive);
            if (!stored.path.empty())
                erase.bind(2, stored.path).bind(3, likePrefix(stored.path));
            if (long error = runToDone(store, erase, "cannot delete a tree"))
                return error;
        }
        return 0;
    });
}

long regSetValue(const RegKeyPath& key, const std::string& name, const RegValue& value)
{
    return writeExistingKey(key, [&](RegistryStore& store, const StoredKey& stored) {
        // An existing value keeps the case of its name, as on Windows.
        Statement upsert(store.db(),
            "INSERT INTO vals(hive, path, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT(hive, path, name) DO UPDATE SET type = excluded.type, data = excluded.data");
        // The type is widened to 64 bits, so a value with the top bit set is stored as a positive
        // number; reading narrows it back to the same 32 bits.
        upsert.bind(1, stored.hive).bind(2, stored.path).bind(3, name).bind(4, std::int64_t(value.type)).bindBlob(5, value.data);
        return runToDone(store, upsert, "cannot write a value");
    });
}

// `value` is written only once a row has been found, so on failure the caller's old contents
// remain.
long regQueryValue(const RegKeyPath& key, const std::string& name, RegValue& value)
{
    return readExistingKey(key, [&](RegistryStore& store, const StoredKey& stored) -> long {
        Statement query(store.db(), "SELECT type, data FROM vals WHERE hive = ?1 AND path = ?2 AND name = ?3");
        const int step = query.bind(1, stored.hive).bind(2, stored.path).bind(3, name).step();
        if (step == SQLITE_DONE) {
            detail::setLastRegistryError("no such value: " + name);
            return RegError::FileNotFound;
        }
        if (step != SQLITE_ROW)
            return store.fail(step, "cannot read a value");
        value.type = static_cast<std::uint32_t>(query.integer(0));
        value.data = query.blob(1);
        return 0;
    });
}

long regDeleteValue(const RegKeyPath& key, const std::string& name)
{
    return writeExistingKey(key, [&](RegistryStore& store, const StoredKey& stored) -> long {
        Statement erase(store.db(), "DELETE FROM vals WHERE hive = ?1 AND path = ?2 AND name = ?3");
        erase.bind(1, stored.hive).bind(2, stored.path).bind(3, name);
        if (long error = runToDone(store, erase, "cannot delete a value"))
            return error;
        // A delete that matches nothing is still a success for SQLite; the change count tells a
        // missing value from a deleted one. It must be read before another statement changes rows
        // on this connection.
        if (sqlite3_changes(store.db()) == 0) {
            detail::setLastRegistryError("no such value: " + name);
            return RegError::FileNotFound;
        }
        return 0;
    });
}

long regEnumSubkeys(const RegKeyPath& key, std::vector<std::string>& names)
{
    // Cleared before the lookup, so a missing key leaves an empty list. An error in the middle of
    // the listing leaves the names read so far, so the result code has to be checked.
    names.clear();
    return readExistingKey(key, [&](RegistryStore& store, const StoredKey& stored) {
        Statement query(store.db(), "SELECT name FROM keys WHERE hive = ?1 AND parent = ?2 AND path <> ''"
                                    " ORDER BY name COLLATE NOCASE");
        query.bind(1, stored.hive).bind(2, stored.path);
        int step;
        while ((step = query.step()) == SQLITE_ROW)
            names.push_back(query.text(0));
        return step == SQLITE_DONE ? 0 : store.fail(step, "cannot list subkeys");
    });
}

long regEnumValues(const RegKeyPath& key, std::vector<std::pair<std::string, RegValue>>& values)
{
    values.clear();
    return readExistingKey(key, [&](RegistryStore& store, const StoredKey& stored) {
        Statement query(store.db(), "SELECT name, type, data FROM vals WHERE hive = ?1 AND path = ?2"
                                    " ORDER BY name COLLATE NOCASE");
        query.bind(1, stored.hive).bind(2, stored.path);
        int step;
        while ((step = query.step()) == SQLITE_ROW)
            values.push_back({query.text(0), RegValue{static_cast<std::uint32_t>(query.integer(1)), query.blob(2)}});
        return step == SQLITE_DONE ? 0 : store.fail(step, "cannot list values");
    });
}

} // namespace zel::os
