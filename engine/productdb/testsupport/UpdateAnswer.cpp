/*
 * Generates the JSON text of an update answer from a seeded random source, and builds the
 * installed products it is judged against, both as engine objects and as plain structs. The
 * generator and AnswerProducts take the installed version from the same function of the record
 * index, so "equal to the installed version" means the same on both sides. The functions at the
 * end turn engine lists and a scanned database into the same plain structs, so that an engine
 * result can be set beside a plain one. The providers handed out borrow the objects behind them
 * and must not outlive them.
 */
#include "UpdateAnswer.h"

#include "CatalogueInstallation.h"

#include <cstdio>
#include <random>

namespace productdb_fixtures {

namespace {

// Spends exactly two draws: the first fills the 8-4-4 digits (32, 16 and 16 bits), the second the
// 4-12 digits (16 and 48 bits). No version or variant bits are set. The buffer holds 36 characters
// and the terminator.
std::string uuidFrom(std::mt19937_64& random)
{
    char text[37];
    const std::uint64_t a = random(), b = random();
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", unsigned(a >> 32), unsigned((a >> 16) & 0xffff),
        unsigned(a & 0xffff), unsigned(b >> 48), static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return text;
}

// Nothing is escaped: the text has to be free of quotes, backslashes and control characters for
// the answer to stay valid JSON.
std::string q(const std::string& text) { return "\"" + text + "\""; }

} // namespace

std::string generatedInstalledVersion(std::size_t index) { return installedVersionText(index); }

UpdateAnswer generateUpdateAnswer(const Catalogue& catalogue, const UpdateAnswerOptions& options)
{
    UpdateAnswer answer;
    std::mt19937_64 random(options.seed);
    // Each call spends one draw even when it yields false. chance(5) holds for the remainders 0 to
    // 4. All draws share one generator, so an added or removed draw shifts everything generated
    // after it.
    auto chance = [&](unsigned percent) { return random() % 100 < percent; };
    const std::size_t records = catalogue.records.size();
    std::string& out = answer.text;
    out.reserve(options.artifacts * 600);
    out = "{\"response_body\":{\"artifacts\":[";
    static const char* priorities[] = {"critical_rating", "important_rating", "maintenance_rating", "optional_rating"};

    // Goes round the catalogue again when it is shorter than the wanted count: with 3 records, r =
    // 3 is index 0 again. The test for an empty catalogue also keeps the modulo from dividing by
    // zero.
    for (std::size_t r = 0; answer.artifacts < options.artifacts && records > 0; ++r) {
        const std::size_t index = r % records;
        const GeneratedRecord& record = catalogue.records[index];
        const std::string installed = installedVersionText(index);
        const std::size_t count = 2 + random() % 5;
        // The second test can cut a record short, so that the total is met exactly.
        for (std::size_t n = 0; n < count && answer.artifacts < options.artifacts; ++n) {
            // Below, equal to and above the installed version; with and without a fourth number.
            std::string version;
            // A record with only two artifacts gets no higher version; the fourth artifact starts
            // again with a lower one.
            switch (n % 3) {
            case 0: version = "1." + std::to_string(random() % 9) + (random() % 2 ? ".0" : ".0.3"); break;
            case 1: version = installed; break;
            default: version = "2." + std::to_string(index % 50) + "." + std::to_string(1 + random() % 4) + (random() % 2 ? "" : ".1"); break;
            }
            std::string type = "update_type";
            // One roll decides the type: 0 to 9 add-on, 10 to 14 new product, 15 to 17 player, 18
            // documentation, the other 81 values a plain update. The last two have no counter, so
            // the type counters do not add up to the artifact count.
            const unsigned roll = unsigned(random() % 100);
            if (roll < 10) {
                type = "addon_type";
                ++answer.addons;
            } else if (roll < 15) {
                type = "new_product_type";
                ++answer.newProducts;
            } else if (roll < 18) {
                type = "player_type";
                ++answer.players;
            } else if (roll < 19) {
                type = "DOCUMENTATION_TYPE";
            }
            if (answer.artifacts)
                out += ",";
            // Month and day are written without leading zeros, as in 2026-3-7, and the day stops
            // at 28 so that the date exists in every month.
            out += "{\"update_id\":" + q(uuidFrom(random)) + ",\"upid\":" + q(record.upid) + ",\"title\":"
                + q(record.name + " " + version) + ",\"info\":\"Generated\",\"version\":" + q(version)
                + ",\"release_date\":\"2026-" + std::to_string(1 + random() % 12) + "-" + std::to_string(1 + random() % 28)
                + "\",\"type\":" + q(type) + ",\"priority\":" + q(priorities[random() % 4]) + ",\"auth_required\":"
                + (random() % 2 ? "true" : "false");
            if (chance(5)) {
                ++answer.restricted;
                out += random() % 2 ? ",\"platform\":\"mac_platform\"" : ",\"platform\":\"win_platform\",\"os_min\":\"99.0\"";
            }
            if (chance(10)) {
                ++answer.withDependencies;
                // Installed products, and products installed nowhere that only other updates carry.
                const std::size_t other = random() % records;
                const std::string member = random() % 2 ? "requirements" : "dependencies";
                const char* minimum = random() % 2 ? "1.0" : "2.20";
                // The ceiling is written under both member names, although UDM2Parser reads it for
                // requirements only.
                out += ",\"" + member + "\":[{\"upid\":" + q(catalogue.records[other].upid) + ",\"min_version\":" + q(minimum)
                    + ",\"max_version\":\"3.0\"}]";
            }
            out += ",\"files\":[";
            const std::size_t files = 1 + random() % 3;
            // Drawn once per artifact and applied to its first file, so an artifact has at most
            // one downloader file.
            const bool downloader = chance(10);
            for (std::size_t f = 0; f < files; ++f) {
                const bool isDownloader = downloader && f == 0;
                answer.downloaderFiles += isDownloader;
                ++answer.files;
                if (f)
                    out += ",";
                // The artifact and file numbers make each URL unique: the second file of the third
                // artifact ends in "/2/1".
                out += "{\"url\":" + q("https://dl.example.invalid/" + std::to_string(answer.artifacts) + "/" + std::to_string(f))
                    + ",\"filesize\":" + std::to_string(1000 + random() % 100000000) + ",\"type\":"
                    + (isDownloader ? "\"downloader_type\"" : "\"zip_type\"") + ",\"target_dir\":\"install_dir\"}";
            }
            out += "]}";
            // Counted only now, because the comma test and the URLs above need the number of
            // artifacts already finished.
            ++answer.artifacts;
        }
    }
    out += "]}}";
    return answer;
}

// Indexes should be distinct: a repeated one replaces the engine product but appends its targets
// to the plain entry a second time. Indexes beyond the catalogue are skipped.
AnswerProducts::AnswerProducts(const Catalogue& catalogue, const std::vector<std::size_t>& indexes)
{
    for (std::size_t index : indexes) {
        if (index >= catalogue.records.size())
            continue;
        const GeneratedRecord& generated = catalogue.records[index];
        auto record = std::make_unique<ZEL::PX3::ProductInfo>();
        record->UPID = zel::commons::UPID::fromString(generated.upid);
        std::vector<std::int32_t> targets{1};
        // The type decides how UpdateFilter judges a product: 1 and 8 by every target that has a
        // version, the others by target 1 alone. That is why only type 8 gets other targets here.
        switch (generated.kind) {
        case Kind::Plugin:
            record->Type = 8;
            targets = {2, 4};
            break;
        case Kind::Application: record->Type = 1; break;
        case Kind::Bundle: record->Type = 32; break;
        case Kind::Driver:
        case Kind::Utility: record->Type = 2; break;
        default: record->Type = 4; break;
        }
        // The product is given a bare pointer to the record. Moving the unique_ptr into m_records
        // leaves the record at its address, and m_products, declared after m_records, is destroyed
        // before it.
        auto product = std::make_unique<ZEL::PX3::Product>(record.get());
        PlainInstalled& plain = m_plain[record->UPID];
        plain.productType = record->Type;
        const auto version = zel::commons::VersionNumber::fromString(installedVersionText(index));
        for (std::int32_t target : targets) {
            product->setInstalledVersion(target, version);
            plain.targets.emplace_back(target, version);
        }
        // Has to come before the next line, which empties the record pointer used here as the key.
        m_products[record->UPID] = std::move(product);
        m_records.push_back(std::move(record));
    }
}

ZEL::PX3::InstalledProductsProvider AnswerProducts::provider() const
{
    // Captures this, and the product handed out stays owned by m_products. For an unknown id, out
    // is left untouched.
    return [this](const zel::commons::UPID& upid, ZEL::PX3::Product*& out) {
        const auto found = m_products.find(upid);
        if (found == m_products.end())
            return false;
        out = found->second.get();
        return true;
    };
}

std::vector<PlainUpdate> plainUpdatesOf(const ZEL::PX3::UpdateList& list)
{
    std::vector<PlainUpdate> updates;
    updates.reserve(list.size());
    for (const ZEL::PX3::UpdateListEntry& entry : list.get<ZEL::PX3::ByUpdateId>()) {
        const ZEL::PX3::UpdateInfo2& info = *entry.info;
        // The products come from a set and so arrive ascending and without duplicates.
        updates.push_back({info.updateId, info.type, info.version, info.title,
            std::vector<zel::commons::UPID>(info.products.begin(), info.products.end()), info.requirements,
            info.dependencies});
    }
    return updates;
}

// A count of 3 gives 0, 1, 2. A count above the catalogue's size does no harm in AnswerProducts,
// which skips the excess.
std::vector<std::size_t> firstIndexes(std::size_t count)
{
    std::vector<std::size_t> indexes(count);
    for (std::size_t i = 0; i < count; ++i)
        indexes[i] = i;
    return indexes;
}

ZEL::PX3::InstalledProductsProvider installedProductsOf(const ZEL::PX3::ProductDB& db)
{
    return [&db](const zel::commons::UPID& upid, ZEL::PX3::Product*& out) {
        ZEL::PX3::Product* product = db.findProduct(upid);
        // The same installed test as in plainInstallationOf, so that both views hold the same
        // products.
        if (!product || !product->isInstalled(false))
            return false;
        out = product;
        return true;
    };
}

PlainInstallation plainInstallationOf(const ZEL::PX3::ProductDB& db)
{
    PlainInstallation plain;
    for (ZEL::PX3::Product* product : db.productsByUpid()) {
        if (!product->isInstalled(false))
            continue;
        PlainInstalled& entry = plain[product->record->UPID];
        entry.productType = product->record->Type;
        for (const auto& [target, installation] : product->targets)
            entry.targets.emplace_back(target, installation.version);
    }
    return plain;
}

} // namespace productdb_fixtures
