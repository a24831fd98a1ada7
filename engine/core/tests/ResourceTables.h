#pragma once

// Resource databases as the maker's tools write them, made here with the test's own cipher and
// generator (OpenSSL's Blowfish, the standard library's MT19937) and the configured seed.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <engine/ItemKeys.h>
#include <gp/Text.h>

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace resource_test {

inline std::uint32_t keyNumber(std::uint64_t n)
{
    std::mt19937 generator(ZEL::PX3::itemKeySeed());
    generator.discard(n);
    return std::uint32_t(generator());
}

// Zero-padded (1 to 8 bytes) Blowfish-ECB under the key text and one zero byte, as Base64.
inline std::string encipher(const std::string& text, std::uint32_t key)
{
    std::string keyText = std::to_string(key);
    keyText.push_back('\0');
    BF_KEY schedule;
    BF_set_key(&schedule, int(keyText.size()), reinterpret_cast<const unsigned char*>(keyText.data()));
    std::vector<unsigned char> bytes(text.begin(), text.end());
    bytes.resize((bytes.size() / 8 + 1) * 8, 0);
    for (std::size_t i = 0; i < bytes.size(); i += 8)
        BF_ecb_encrypt(bytes.data() + i, bytes.data() + i, &schedule, BF_ENCRYPT);
    return base64Encode(bytes.data(), bytes.size());
}

struct Row {
    std::string location;
    std::string name;
    std::string value;
    std::int64_t seqidx = 0; // above 0: the texts are stored enciphered
};

// The table named after the type in a new database file at the host path.
inline bool writeResourceDatabase(const std::string& hostPath, const std::string& table, const std::vector<Row>& rows)
{
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    sqlite3* db = nullptr;
    if (sqlite3_open(hostPath.c_str(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db, ("CREATE TABLE \"" + table + "\" (Location TEXT, Name TEXT, Value TEXT, seqidx INTEGER);").c_str(),
                  nullptr, nullptr, nullptr)
        == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, ("INSERT INTO \"" + table + "\" VALUES (?1, ?2, ?3, ?4);").c_str(), -1, &insert, nullptr) == SQLITE_OK;
    using ZEL::PX3::resourceItemKeyIndex;
    for (const Row& row : rows) {
        if (!ok)
            break;
        auto cell = [&](const std::string& text, ZEL::PX3::ResourceItemColumn column) {
            return row.seqidx > 0 ? encipher(text, keyNumber(resourceItemKeyIndex(std::uint64_t(row.seqidx), column))) : text;
        };
        const std::string location = cell(row.location, ZEL::PX3::ItemLocationColumn);
        const std::string name = cell(row.name, ZEL::PX3::ItemNameColumn);
        const std::string value = cell(row.value, ZEL::PX3::ItemValueColumn);
        sqlite3_bind_text(insert, 1, location.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, row.seqidx);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

} // namespace resource_test
