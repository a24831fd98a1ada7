// The update database and its filter over products of the test's own: which updates are offered,
// in which order, and that every run judges the records afresh.
#include "productdb/products/ProductDB.h"
#include "productdb/updates/UpdateDB.h"

#include "support/InfoDbFixture.h"

#include <oslayer/HostPath.h>
#include <oslayer/Registry.h>
#include <testsupport/PeWriter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ZEL::PX3;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// Packs a small number into an id, high byte first, in the last two bytes: 300 becomes 1 and 44.
// The generated lists go up to 300 and so need both bytes. Bits above the sixteenth are lost, so
// numbers must stay below 65536 to remain distinct. idsOf turns the id back into the number.
UPID upid(unsigned n)
{
    UPID::Bytes bytes{};
    bytes[0] = 0x10;
    bytes[14] = static_cast<std::uint8_t>(n >> 8);
    bytes[15] = static_cast<std::uint8_t>(n);
    return UPID(bytes);
}

VersionNumber v(const char* text) { return VersionNumber::fromString(text); }

// Products held in memory: a record and a product per UPID, versions per target as given, for
// the generated lists that compare the indexed passes with the plain ones.
class MemoryProducts {
public:
    // Builds the product around a raw pointer to its record, which is why the record lives on the
    // heap and is kept in m_records: growing that vector moves the owners but not the records.
    // Adding the same number again replaces the product, which ends the life of the one returned
    // earlier.
    Product& add(unsigned n, std::uint32_t type, const std::map<std::int32_t, const char*>& versions)
    {
        auto record = std::make_unique<ProductInfo>();
        record->UPID = upid(n);
        record->Type = type;
        auto product = std::make_unique<Product>(record.get());
        for (const auto& [target, version] : versions)
            product->setInstalledVersion(target, v(version));
        Product& result = *product;
        m_records.push_back(std::move(record));
        m_products[upid(n)] = std::move(product);
        return result;
    }

    InstalledProductsProvider provider()
    {
        // Captures this, so the object must outlive every provider made from it and must not be
        // moved. On a miss, out is left untouched.
        return [this](const UPID& id, Product*& out) {
            const auto found = m_products.find(id);
            if (found == m_products.end())
                return false;
            out = found->second.get();
            return true;
        };
    }

private:
    // Declared before m_products so that it is destroyed after it: the products point at these
    // records.
    std::vector<std::unique_ptr<ProductInfo>> m_records;
    std::map<UPID, std::unique_ptr<Product>> m_products;
};

// Each number is cut to 16 bits, so a version part above 65535 would wrap round.
zel::test::PeVersion peVersion(const char* text)
{
    const VersionNumber version = v(text);
    return {std::uint16_t(version.major), std::uint16_t(version.minor), std::uint16_t(version.micro), std::uint16_t(version.build)};
}

// Products installed on the test's machine: each one's record, registry values and binaries are
// written into the system root and found by the product database's scan. The provider answers as
// the engine's does: the stored product when it is installed. Applications (type 1) carry their
// version in their binary, plug-ins (8) one binary per target folder (2 VST, 4 VST64, 8 RTAS,
// 128 DXi), content (4) its "ContentVersion".
class Installation {
public:
    // The running number gives each instance its own registry keys and folders. Two installations
    // in one test can both add product 7, because the names become, for example, M1p7 and M2p7.
    Installation()
        : m_tag("M" + std::to_string(++s_machines))
        , m_infos(std::make_shared<ProductInfoDB>(Engine::instance()))
        , m_db(m_infos, nullptr)
    {
    }

    // Writes the registry values and binaries first, then the record the scan matches them with.
    // The ASSERT macros need a void function, and a failure leaves this call without stopping the
    // test that made it.
    void add(unsigned n, std::uint32_t type, const std::map<std::int32_t, const char*>& versions)
    {
        const std::string name = "p" + std::to_string(n);
        const std::string key = m_tag + name;
        const std::string folder = "C:\\" + m_tag + "\\" + name + "\\";
        std::vector<std::pair<std::string, std::string>> values;
        std::string body = "<Name>" + key + "</Name><RegKey>" + key + "</RegKey><BinName>" + name + "</BinName>";
        if (type == 1) {
            body += "<Type>app</Type>";
            values.emplace_back("InstallDir", folder);
            // The target plays no part for an application: each entry writes the same file, so
            // with several entries the one with the highest target would remain.
            for (const auto& [target, version] : versions)
                writeBinary(folder + name + ".exe", version);
        } else if (type == 8) {
            body += "<Type>plugin</Type>";
            values.emplace_back("InstallDir", folder);
            static const std::map<std::int32_t, std::pair<const char*, const char*>> places = {
                {2, {"InstallVSTDir", "dll"}}, {4, {"InstallVST64Dir", "dll"}}, {8, {"InstallRTASDir", "dpm"}}, {128, {"InstallDXiDir", "dll"}}};
            // Each target gets a folder and registry value of its own. Version 1.0 at target 2 of
            // product 7 puts p7.dll into the subfolder t2 and names that folder in InstallVSTDir.
            // A target without a row in places makes at() throw.
            for (const auto& [target, version] : versions) {
                const auto& [valueName, extension] = places.at(target);
                const std::string targetFolder = folder + "t" + std::to_string(target) + "\\";
                values.emplace_back(valueName, targetFolder);
                writeBinary(targetFolder + name + "." + extension, version);
            }
        } else {
            body += "<Type>content</Type>";
            values.emplace_back("ContentDir", folder);
            // An empty map writes no version at all, which is how the case of content without a
            // version is set up.
            for (const auto& [target, version] : versions)
                values.emplace_back("ContentVersion", version);
        }
        ZEL::GP::RegistryKey registry;
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(registry, key, 23));
        for (const auto& [valueName, value] : values)
            ASSERT_TRUE(registry.setString(valueName, value));
        productdb_test::Xml xml;
        // The record is allocated from the pool of the same database it is added to, and filled
        // before it is added.
        ProductInfo* info = m_infos->pool().allocate();
        ASSERT_TRUE(info->readXml(xml.parse("<Product><UPID>" + upid(n).toString() + "</UPID>" + body + "</Product>")));
        m_infos->addProductInfo(info, false);
        // Makes the next lookup scan again; without it the provider would keep answering from the
        // scan before this product.
        m_scanned = false;
    }
    // Uninstalls the product: its registry key goes.
    void remove(unsigned n)
    {
        // The key must be spelled exactly as add builds it, from the tag, a "p" and the number.
        // Binaries and record stay where they are; losing the registry values is what makes the
        // product count as uninstalled.
        zel::os::RegKeyPath path{zel::os::Hive::LocalMachine, zel::os::RegistryView::View64,
            "Software\\Velmora\\" + m_tag + "p" + std::to_string(n)};
        ASSERT_EQ(zel::os::regDeleteTree(path), zel::os::RegError::Success);
        m_scanned = false;
    }

    // Scans again after a change, also for a provider handed out before it.
    InstalledProductsProvider provider()
    {
        // The scan waits for the first lookup after a change, so a test can add several products
        // at the cost of one scan. The flag belongs to the installation, so all its providers
        // share it. It has no lock: a test that looks products up from several threads must have
        // made one lookup beforehand.
        return [this](const UPID& id, Product*& out) {
            if (!m_scanned) {
                // Cleared before scanning, so that the new scan does not build on the results of
                // the old one.
                m_db.clear();
                m_db.scanInstalledProducts(nullptr);
                m_scanned = true;
            }
            Product* product = m_db.findProduct(id);
            // A product can be known to the database without being installed, for instance after
            // remove, so finding it is not enough.
            if (!product || !product->isInstalled(false))
                return false;
            out = product;
            return true;
        };
    }

private:
    static void writeBinary(const std::string& windowsPath, const char* version)
    {
        // A failed ASSERT leaves only this helper; add carries on and the test is marked as
        // failed, with the path in the message.
        ASSERT_TRUE(zel::test::writePeFile(zel::os::toHostPath(windowsPath).value_or(""), peVersion(version))) << windowsPath;
    }

    // Counts on across all tests of the program and is never reset, so no tag is used twice.
    static inline int s_machines = 0;
    std::string m_tag;
    // Must stay before m_db, whose construction takes this pointer.
    std::shared_ptr<ProductInfoDB> m_infos;
    ProductDB m_db;
    bool m_scanned = false;
};

// Builds a dependency or a requirement on one product. With both limits left at their defaults,
// the condition accepts whatever version is installed, as the first update in RequirementsStep
// shows.
UpdateDependency needs(unsigned n, const char* minVersion = "", const char* maxVersion = "")
{
    Requirement condition(255);
    condition.setMinVersion(minVersion);
    condition.setMaxVersion(maxVersion);
    return {upid(n), condition};
}

UpdateInfo2 update(unsigned id, std::int32_t type, const char* version, std::set<unsigned> products,
    std::vector<UpdateDependency> dependencies = {}, std::vector<UpdateDependency> requirements = {})
{
    UpdateInfo2 info;
    info.updateId = upid(id);
    // Adding 1000 keeps the titles at four digits, so title order equals id order for ids below
    // 9000. Tests that compare ordered id lists rely on it: "Update 1002" sorts before "Update
    // 1010", while "Update 10" would sort before "Update 2".
    info.title = "Update " + std::to_string(1000 + id);
    info.type = type;
    info.version = v(version);
    for (unsigned product : products)
        info.products.insert(upid(product));
    info.dependencies = std::move(dependencies);
    info.requirements = std::move(requirements);
    return info;
}

// Keeps each message of the filter with its level, so that tests can check why an entry went and
// not only that it went. The messages are matched by their full text; changing a wording in the
// filter breaks these tests. log is const, hence the mutable list.
class RecordingFilter : public UpdateDB::UpdateFilter {
public:
    using UpdateFilter::UpdateFilter;
    void log(const std::string& text, unsigned level) const override { lines.push_back({text, level}); }
    bool logging() const override { return true; }
    // The reason given right after the entry's visit of the pass.
    std::string verdict(int step, const std::string& title) const
    {
        // Looks for the line that announces the entry in the given pass, then returns the first
        // later line that is not of level 7. Level 7 carries details, such as the comparison for a
        // single target, that come before the decision. The result is empty if the entry was not
        // visited in that pass.
        const std::string visit = "Processing step " + std::to_string(step) + ": " + title;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first == visit)
                for (std::size_t j = i + 1; j < lines.size(); ++j)
                    if (lines[j].second != 7)
                        return lines[j].first;
        return std::string();
    }
    bool logged(const std::string& text, unsigned level) const
    {
        for (const auto& line : lines)
            if (line.first == text && line.second == level)
                return true;
        return false;
    }
    mutable std::vector<std::pair<std::string, unsigned>> lines;
};

// The reverse of upid: bytes 1 and 44 give 1 * 256 + 44 = 300. The set drops the list's order, so
// tests using it check membership only.
std::set<unsigned> idsOf(const UpdateList& list)
{
    std::set<unsigned> ids;
    for (const UpdateListEntry& entry : list)
        ids.insert(entry.updateId.bytes()[14] * 256u + entry.updateId.bytes()[15]);
    return ids;
}

// Fills the list through a database, so repeated ids are merged and foreign platforms left out
// just as in real use. The returned copy outlives the database, because its entries share
// ownership of their records.
UpdateList listOf(const std::vector<UpdateInfo2>& updates)
{
    UpdateDB db;
    for (const UpdateInfo2& info : updates)
        db.addUpdateInfo(info);
    return db.rawList;
}

std::string titleOf(unsigned id) { return "Update " + std::to_string(1000 + id); }

// The filter judged against products that the product database's scan found on the test's machine.
using UpdateMachine = productdb_test::StartedLibrary;

} // namespace

TEST(UpdateDatabase, AddKeepsTheFirstRecordAndMergesProducts)
{
    UpdateDB db;
    UpdateInfo2 first = update(1, 2, "1.0", {7});
    // Same id as the first but different type, version, title and product: only product 8 may find
    // its way into the stored record.
    UpdateInfo2 second = update(1, 4, "9.0", {8});
    second.title = "Second";
    db.addUpdateInfo(first);
    db.addUpdateInfo(second);
    std::shared_ptr<const UpdateInfo2> info;
    ASSERT_EQ(db.getUpdateInfo(upid(1), info), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(info->title, titleOf(1));
    EXPECT_EQ(info->type, 2);
    EXPECT_EQ(info->version, v("1.0"));
    EXPECT_EQ(info->products, (std::set<UPID>{upid(7), upid(8)}));
    EXPECT_EQ(db.rawList.size(), 1u);

    // Nil ids and other platforms are left out without a word.
    UpdateInfo2 nil = update(2, 2, "1.0", {7});
    nil.updateId = UPID();
    UpdateInfo2 mac = update(3, 2, "1.0", {7});
    platformFromName(mac.platform, "mac");
    UpdateInfo2 future = update(4, 2, "1.0", {7});
    // A minimum far above the running system, so the record is left out for its version and not
    // for its platform.
    future.platform.setMinOsVersion("99.0", 1);
    db.addUpdateInfo(nil);
    db.addUpdateInfo(mac);
    db.addUpdateInfo(future);
    EXPECT_EQ(db.rawList.size(), 1u);

    db.clear();
    EXPECT_TRUE(db.rawList.empty());
    EXPECT_TRUE(db.availableList.empty());
}

// Runs the same steps twice, once ending in clear and once in destruction, with one record held
// from outside. That record alone may survive.
TEST(UpdateDatabase, ClearingOrDestroyingLetsGoOfTheRecordsNoOneElseHolds)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cleared");
        auto db = std::make_unique<UpdateDB>();
        // Added out of id order, so that releasing the records is tried on a list whose adding
        // order and id order differ.
        for (unsigned id : {5u, 1u, 9u, 3u})
            db->addUpdateInfo(update(id, 4, "1.0", {7}));
        db->addUpdateInfo(update(1, 4, "2.0", {8})); // a repeat: the first record gains a product
        db->postProcessUpdateList();
        ASSERT_EQ(db->availableList.size(), 4u);
        // Weak pointers watch the records without keeping them alive.
        std::vector<std::weak_ptr<UpdateInfo2>> records;
        for (const UpdateListEntry& entry : db->rawList)
            records.push_back(entry.info);
        std::shared_ptr<const UpdateInfo2> held;
        ASSERT_EQ(db->getUpdateInfo(upid(9), held), ZEL::PA::ERROR_NO_ERROR);

        if (destroy)
            db.reset();
        else
            db->clear();
        // One condition covers both kinds of record. For the held one, lock() equals held and
        // expired() is false, so both sides are false. For a released one, lock() is null and
        // expired() is true, so both are true. A record kept alive by mistake gives false against
        // true.
        for (const auto& record : records)
            EXPECT_EQ(record.expired(), record.lock() != held);
        // The test's own pointer must be the last owner, so nothing in the database still refers
        // to the record.
        EXPECT_EQ(held.use_count(), 1);
        EXPECT_EQ(held->title, titleOf(9));
        EXPECT_EQ(held->products, std::set<UPID>{upid(7)});
        // After destruction db is null, so the remaining steps apply to the cleared database
        // alone.
        if (destroy)
            continue;

        // A cleared database takes the same ids afresh; the held record stays as it was.
        EXPECT_TRUE(db->rawList.empty());
        EXPECT_TRUE(db->availableList.empty());
        // Must create a new record. Merging into the held one would leave version 1.0 in place and
        // add product 8 to it.
        db->addUpdateInfo(update(9, 4, "3.0", {8}));
        db->postProcessUpdateList();
        std::shared_ptr<const UpdateInfo2> again;
        ASSERT_EQ(db->getUpdateInfo(upid(9), again), ZEL::PA::ERROR_NO_ERROR);
        EXPECT_EQ(again->version, v("3.0"));
        EXPECT_EQ(held->version, v("1.0"));
        EXPECT_EQ(db->availableList.size(), 1u);
    }
}

TEST(UpdateDatabase, RecordsHandedOverByMoveGiveTheSameEntries)
{
    // The engine hands each parsed record over by move; the entries must be those of copies.
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "copied");
        UpdateDB db;
        UpdateInfo2 first = update(1, 2, "1.0", {7}, {needs(9)});
        UpdateInfo2 second = update(1, 4, "9.0", {8});
        second.title = "Second";
        UpdateInfo2 other = update(2, 4, "2.0", {9});
        UpdateInfo2 nil = update(3, 2, "1.0", {7});
        nil.updateId = UPID();
        // The second record repeats the id of the first, so a move must still merge its product
        // into the stored record. The sources are not read again after this loop, since a move may
        // have emptied them.
        for (UpdateInfo2* info : {&first, &second, &other, &nil}) {
            if (moved)
                db.addUpdateInfo(std::move(*info));
            else
                db.addUpdateInfo(*info);
        }
        ASSERT_EQ(db.rawList.size(), 2u);
        std::shared_ptr<const UpdateInfo2> info;
        ASSERT_EQ(db.getUpdateInfo(upid(1), info), ZEL::PA::ERROR_NO_ERROR);
        EXPECT_EQ(info->title, titleOf(1));
        EXPECT_EQ(info->type, 2);
        EXPECT_EQ(info->version, v("1.0"));
        EXPECT_EQ(info->products, (std::set<UPID>{upid(7), upid(8)}));
        ASSERT_EQ(info->dependencies.size(), 1u);
        EXPECT_EQ(info->dependencies.front().first, upid(9));
        ASSERT_EQ(db.getUpdateInfo(upid(2), info), ZEL::PA::ERROR_NO_ERROR);
        EXPECT_EQ(info->title, titleOf(2));
        EXPECT_EQ(info->products, (std::set<UPID>{upid(9)}));
        // Type 2 comes before type 4 in this index, which puts update 1 ahead of update 2.
        const auto& byType = db.rawList.get<ByType>();
        ASSERT_EQ(byType.size(), 2u);
        EXPECT_EQ(byType.begin()->updateId, upid(1));
        EXPECT_EQ(std::next(byType.begin())->updateId, upid(2));
    }
}

TEST_F(UpdateMachine, InstalledVersionStep)
{
    // A case places at most one product and one update. A product type of 0 leaves the machine
    // empty.
    struct Case {
        const char* name;
        std::uint32_t productType; // 0: not installed
        std::map<std::int32_t, const char*> installed;
        std::int32_t updateType;
        const char* updateVersion;
        bool kept;
    };
    // For a plug-in, a lower version at one target is enough, with two exceptions: target 8 counts
    // only when it is the sole version, and target 128 is ignored. With 2.0 at target 2 and 1.0 at
    // target 8, an update to 1.5 is dropped, because target 2 is not lower and target 8 is not
    // alone.
    const Case cases[] = {
        {"update of a product not installed", 0, {}, 2, "1.5", false},
        {"add-on skips the version test", 0, {}, 4, "1.5", true},
        {"new product skips the version test", 1, {{1, "9.0"}}, 1, "1.5", true},
        {"application below", 1, {{1, "1.0"}}, 2, "1.5", true},
        {"application equal", 1, {{1, "1.5"}}, 2, "1.5", false},
        {"application above", 1, {{1, "2.0"}}, 2, "1.5", false},
        {"plug-in lower at target 2, higher at 4", 8, {{2, "1.0"}, {4, "2.0"}}, 2, "1.5", true},
        {"plug-in only target 8 lower", 8, {{8, "1.0"}}, 2, "1.5", true},
        {"plug-in target 8 lower, target 2 not", 8, {{2, "2.0"}, {8, "1.0"}}, 2, "1.5", false},
        {"plug-in target 128 is not looked at", 8, {{128, "1.0"}, {2, "2.0"}}, 2, "1.5", false},
        {"plug-in without versions", 8, {}, 2, "1.5", true},
        {"content below", 4, {{1, "1.0"}}, 2, "1.5", true},
        {"content equal", 4, {{1, "1.5"}}, 2, "1.5", false},
        {"content without a version counts as 1.0", 4, {}, 2, "1.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so that product 7 never keeps versions of the case before.
        Installation installation;
        if (c.productType)
            installation.add(7, c.productType, c.installed);
        UpdateList list = listOf({update(1, c.updateType, c.updateVersion, {7})});
        RecordingFilter filter(list, installation.provider());
        filter.postProcessUpdateList();
        EXPECT_EQ(list.size(), c.kept ? 1u : 0u);
        // The log outlives the entry, so the reason can be checked for dropped updates too. A
        // product that is not installed gets the same message as one that is already up to date.
        EXPECT_EQ(filter.verdict(1, titleOf(1)),
            c.kept ? "Update is feasible (step 1)" : "Installed version equal or higher than update version");
    }
    Installation plugin;
    plugin.add(7, 8, {{2, "1.0"}, {4, "2.0"}});
    UpdateList list = listOf({update(1, 2, "1.5", {7})});
    RecordingFilter filter(list, plugin.provider());
    filter.postProcessUpdateList();
    // Target 2 has 1.0, below 1.5, and is reported; target 4 has 2.0 and must not be.
    EXPECT_TRUE(filter.logged("Installed version for target 2 is < update version", 7));
    EXPECT_FALSE(filter.logged("Installed version for target 4 is < update version", 7));
}

TEST_F(UpdateMachine, RequirementsStep)
{
    Installation installation;
    installation.add(7, 1, {{1, "1.0"}});
    installation.add(8, 1, {{1, "3.0"}});
    UpdateList list = listOf({
        update(1, 4, "1.0", {7}, {}, {needs(8)}), // installed, unrestricted
        update(2, 4, "1.0", {7}, {}, {needs(9)}), // not installed
        update(3, 4, "1.0", {7}, {}, {needs(8, "2.0", "4")}), // within range
        update(4, 4, "1.0", {7}, {}, {needs(8, "3.5")}), // below the minimum
        update(5, 4, "1.0", {7}, {}, {needs(8), needs(8, "", "2.0")}),
    });
    // The updates are add-ons, which skip the version test, so a removal can come only from the
    // requirements. Update 5 shows that all of them must hold: product 8 is installed, but its 3.0
    // exceeds the second limit of 2.0.
    RecordingFilter filter(list, installation.provider());
    filter.postProcessUpdateList();
    EXPECT_EQ(idsOf(list), (std::set<unsigned>{1, 3}));
    EXPECT_EQ(filter.verdict(1, titleOf(2)), "Requirements for update not fulfilled");
    EXPECT_EQ(filter.verdict(1, titleOf(5)), "Requirements for update not fulfilled");
}

TEST_F(UpdateMachine, HigherVersionStep)
{
    Installation installation;
    installation.add(7, 1, {{1, "1.0"}});
    installation.add(8, 1, {{1, "1.0"}});
    UpdateList list = listOf({
        update(1, 2, "1.1", {7}),
        update(2, 2, "1.2", {7}),
        update(3, 4, "1.05", {7}), // add-ons never compete
        update(4, 2, "1.1", {7, 8}), // another product set
        update(5, 6, "2.0", {7}), // another type
        update(6, 6, "1.0", {7}),
        // Versions with and without a fourth number are neither greater nor smaller.
        update(10, 2, "5.0.0", {8}),
        update(11, 2, "5.0.0.5", {8}),
        update(12, 2, "5.0.0.3", {8}),
        update(13, 2, "4.9.9.9", {8}),
    });
    RecordingFilter filter(list, installation.provider());
    filter.postProcessUpdateList();
    EXPECT_EQ(idsOf(list), (std::set<unsigned>{2, 3, 4, 5, 10, 11}));
    EXPECT_EQ(filter.verdict(2, titleOf(1)), "Update w/ higher version found");
    EXPECT_EQ(filter.verdict(2, titleOf(2)), "Update is feasible (step 2)");
}

TEST_F(UpdateMachine, DependencyStepFollowsRemovalsInIdOrder)
{
    Installation installation;
    installation.add(7, 1, {{1, "1.0"}});
    installation.add(8, 1, {{1, "1.0"}});
    // Product 20 is not installed; the update that carries it needs the missing product 99.
    // Update 5 needs product 20: the carrier earlier in id order is gone by then.
    UpdateList list = listOf({
        update(1, 1, "1.0", {20}, {needs(99)}),
        update(5, 4, "1.0", {7}, {needs(20)}),
    });
    RecordingFilter filter(list, installation.provider());
    filter.postProcessUpdateList();
    // Product 99 is carried by nothing, so update 1 goes first. When update 5 is judged, nothing
    // carries product 20 any more and it goes too.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(filter.verdict(3, titleOf(1)), "Unresolvable dependency");
    EXPECT_EQ(filter.verdict(3, titleOf(5)), "Unresolvable dependency");

    // A carrier later in id order still counts when the dependent update is judged.
    UpdateList reversed = listOf({
        update(1, 4, "1.0", {7}, {needs(20)}),
        update(5, 1, "1.0", {21, 20}, {needs(99)}),
    });
    RecordingFilter again(reversed, installation.provider());
    again.postProcessUpdateList();
    // Update 1 is judged while update 5 is still listed and passes. Update 5 then falls over
    // product 99, and the pass does not return to update 1.
    EXPECT_EQ(idsOf(reversed), (std::set<unsigned>{1}));
    EXPECT_EQ(again.verdict(3, titleOf(1)), "Update is feasible (step 3)");

    // Installed below the minimum: an update that carries the product with a fitting version helps.
    UpdateList versions = listOf({
        update(1, 4, "1.0", {7}, {needs(8, "2.0")}),
        update(2, 4, "1.0", {7}, {needs(8, "3.0")}),
        update(3, 1, "2.5", {8}),
    });
    RecordingFilter third(versions, installation.provider());
    third.postProcessUpdateList();
    // Product 8 is installed as 1.0, below both minimums, so the 2.5 of update 3 decides: it meets
    // the 2.0 that update 1 asks for but not the 3.0 of update 2.
    EXPECT_EQ(idsOf(versions), (std::set<unsigned>{1, 3}));
}

TEST_F(UpdateMachine, RunsJudgeEveryDependencyAgain)
{
    Installation installation;
    installation.add(7, 1, {{1, "1.0"}});
    installation.add(8, 1, {{1, "1.0"}});
    UpdateDB db(installation.provider());
    db.addUpdateInfo(update(1, 4, "1.0", {7}, {needs(8)}));
    db.postProcessUpdateList();
    std::vector<UPID> ids;
    db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids);
    EXPECT_EQ(ids, std::vector<UPID>{upid(1)});

    // A caller's product list without the dependency.
    Installation callerProducts;
    callerProducts.add(7, 1, {{1, "1.0"}});
    // ids still holds the result of the previous call, so the check for an empty list also shows
    // that a call replaces what was there.
    db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids, callerProducts.provider());
    EXPECT_TRUE(ids.empty());
    db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids);
    EXPECT_EQ(ids, std::vector<UPID>{upid(1)}) << "the caller's run leaves the available list alone";

    // The dependency's product is uninstalled before the next refresh.
    installation.remove(8);
    // The call without a provider reads the stored available list, so the removal shows only after
    // this refresh.
    db.postProcessUpdateList();
    db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids);
    EXPECT_TRUE(ids.empty());
    std::shared_ptr<const UpdateInfo2> info;
    ASSERT_EQ(db.getUpdateInfo(upid(1), info), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(info->dependencies.size(), 1u) << "the record keeps its dependencies";
}

// The filter's runs reuse what they learned of the raw list until the list changes: every change
// between two runs must show in the next one.
TEST_F(UpdateMachine, RunsFollowEveryChangeOfTheList)
{
    Installation installation;
    installation.add(7, 1, {{1, "1.0"}});
    installation.add(8, 1, {{1, "1.0"}});
    UpdateDB db(installation.provider());
    std::vector<UPID> ids;
    // Asks with a provider, so each call filters the raw list as it stands, without a refresh by
    // postProcessUpdateList in between.
    auto judged = [&] {
        db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids, installation.provider());
        return ids;
    };
    db.addUpdateInfo(update(1, 4, "1.0", {7}, {needs(9)})); // needs a product nothing carries yet
    db.addUpdateInfo(update(2, 2, "2.0", {7}));
    EXPECT_EQ(judged(), std::vector<UPID>{upid(2)});
    // The same question with nothing changed: a run must not use up or alter what the next one
    // reuses.
    EXPECT_EQ(judged(), std::vector<UPID>{upid(2)});

    // A new update that carries the dependency, and a newer one for the same product.
    db.addUpdateInfo(update(3, 4, "1.0", {9}));
    db.addUpdateInfo(update(4, 2, "3.0", {7}));
    // Update 3 carries product 9 and so brings update 1 back; update 4 with 3.0 displaces update 2
    // with 2.0.
    EXPECT_EQ(judged(), (std::vector<UPID>{upid(1), upid(3), upid(4)}));

    // A repeated update that brings another product: update 4 no longer shares update 2's products.
    db.addUpdateInfo(update(4, 2, "3.0", {8}));
    // Update 4 now covers products 7 and 8 and update 2 only 7. Different product sets do not
    // compete, so update 2 returns although its version is lower.
    EXPECT_EQ(judged(), (std::vector<UPID>{upid(1), upid(2), upid(3), upid(4)}));
    db.postProcessUpdateList();
    db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids);
    EXPECT_EQ(ids, (std::vector<UPID>{upid(1), upid(2), upid(3), upid(4)}));

    // Callers that only read ask at the same time.
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            // Each thread fills a vector of its own and reports through the atomic counter, which
            // the test checks after joining. The earlier calls have already made the installation
            // scan, so these 200 runs change nothing in it.
            for (int round = 0; round < 50; ++round) {
                std::vector<UPID> mine;
                db.getAvailableDownloads(ZEL::PA::eDownloadType(0), mine, installation.provider());
                if (mine != std::vector<UPID>{upid(1), upid(2), upid(3), upid(4)})
                    ++wrong;
            }
        });
    // All callers must be done before the list is changed again below.
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);

    // A dependency on a product that only a repeated update brings.
    db.addUpdateInfo(update(6, 4, "1.0", {7}, {needs(10)}));
    EXPECT_EQ(judged(), (std::vector<UPID>{upid(1), upid(2), upid(3), upid(4)}));
    db.addUpdateInfo(update(3, 4, "1.0", {10}));
    // Repeating update 3 extends its products from 9 to 9 and 10. Update 6, which needs product
    // 10, becomes available without having been touched itself.
    EXPECT_EQ(judged(), (std::vector<UPID>{upid(1), upid(2), upid(3), upid(4), upid(6)}));

    db.clear();
    // Nothing learned before the clear may be offered afterwards.
    EXPECT_TRUE(judged().empty());
    db.addUpdateInfo(update(5, 4, "1.0", {7}));
    EXPECT_EQ(judged(), std::vector<UPID>{upid(5)});
}

TEST_F(UpdateMachine, QueriesOrderByTitleAndFindFilteredRecords)
{
    Installation installation;
    installation.add(7, 1, {{1, "1.0"}});
    UpdateDB db(installation.provider());
    const char* titles[] = {"b", "a", "C", "c", "B"};
    for (unsigned i = 0; i < 5; ++i) {
        // Updates 1, 3 and 5 get type 5, updates 2 and 4 get type 4, so title order and type order
        // disagree.
        UpdateInfo2 info = update(i + 1, i % 2 ? 4 : 5, "1.0", {7});
        info.title = titles[i];
        db.addUpdateInfo(info);
    }
    db.addUpdateInfo(update(9, 2, "0.5", {7})); // filtered out: below the installed version
    db.postProcessUpdateList();
    std::vector<UPID> ids;
    db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids);
    // Titles compare by character code, with capitals before small letters.
    EXPECT_EQ(ids, (std::vector<UPID>{upid(5), upid(3), upid(2), upid(1), upid(4)})) << "B C a b c";
    db.getAvailableDownloads(ZEL::PA::Addon, ids);
    EXPECT_EQ(ids, (std::vector<UPID>{upid(2), upid(4)}));
    db.getAvailableDownloads(ZEL::PA::Update, ids);
    EXPECT_TRUE(ids.empty());

    // Equal titles keep the type order, and among equal types the order of adding, in both forms.
    for (unsigned id : {30u, 20u, 25u}) {
        // Adding 30 before 20 separates the order of adding from id order. Update 25 has the lower
        // type 1 and so leads the group titled "a", although it is added last.
        UpdateInfo2 same = update(id, id == 25 ? 1 : 4, "1.0", {7});
        same.title = "a";
        db.addUpdateInfo(same);
    }
    db.postProcessUpdateList();
    db.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids);
    // Within the title "a", type 1 comes first with update 25; then the type 4 updates follow as
    // they were added: 2, 30, 20.
    EXPECT_EQ(ids, (std::vector<UPID>{upid(5), upid(3), upid(25), upid(2), upid(30), upid(20), upid(1), upid(4)}));
    std::vector<UPID> judged;
    db.getAvailableDownloads(ZEL::PA::eDownloadType(0), judged, installation.provider());
    EXPECT_EQ(judged, ids);

    std::shared_ptr<const UpdateInfo2> info;
    // The lookup goes by the raw list, so an update that the filter dropped is still found.
    EXPECT_EQ(db.getUpdateInfo(upid(9), info), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(info->version, v("0.5"));
    EXPECT_EQ(db.getUpdateInfo(upid(77), info), ZEL::PA::ERROR_INVALID_ARGUMENT);
}

namespace {

// The three passes written the plain way: every pass walks the whole list for each entry.
std::set<unsigned> quadraticFilter(std::vector<UpdateInfo2> list, MemoryProducts& installation)
{
    // The list is passed by value, so the passes can erase from it while the caller's records stay
    // whole. Ids must be unique here, since this version does not merge repeats as the database
    // does.
    const InstalledProductsProvider provider = installation.provider();
    auto installed = [&](const UPID& id) -> Product* {
        Product* product = nullptr;
        return provider(id, product) ? product : nullptr;
    };
    // The order of ids decides the outcome of the dependency pass, so it has to match the order in
    // which the filter works.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.updateId < b.updateId; });
    for (auto it = list.begin(); it != list.end();) {
        bool keep = true;
        for (const auto& requirement : it->requirements) {
            // A missing product fails at once. An installed one passes without a look at its
            // version if the requirement sets no limits.
            Product* product = installed(requirement.first);
            if (!product
                || !(isUnrestrictedPlatform(requirement.second)
                    || matchesPlatform(requirement.second, 1, product->getInstalledVersion(4096)))) {
                keep = false;
                break;
            }
        }
        if (keep && it->type == 2) {
            // Only the first product in id order is compared, even if the update covers several.
            // The set must not be empty.
            Product* product = installed(*it->products.begin());
            if (!product) {
                keep = false;
            } else {
                const std::uint32_t type = product->record->Type;
                int count = 0;
                bool eight = false, newer = false;
                for (int target = 1; target <= 254 && !newer; ++target) {
                    // Applications and plug-ins are checked at all targets but 128; other product
                    // types have only target 1 looked at.
                    if (target == 128 || (type != 1 && type != 8 && target != 1))
                        continue;
                    const VersionNumber installedVersion = product->getInstalledVersion(target);
                    if (installedVersion.isNull())
                        continue;
                    // Counts the targets that have a version, which later tells whether target 8
                    // stands alone. The loop ends early once newer is set, and the count no longer
                    // matters then.
                    ++count;
                    if (installedVersion < it->version) {
                        if (target != 8)
                            newer = true;
                        else
                            eight = true;
                    }
                }
                // Three ways to stay. With 1.0 at target 2 against 1.5, newer is set. With 1.0 at
                // target 8 alone, eight is set and count is 1. With no version at all,
                // applications and plug-ins stay while other types go.
                keep = newer || (eight && count == 1) || (count == 0 && (type == 1 || type == 8));
            }
        }
        it = keep ? std::next(it) : list.erase(it);
    }
    // Types 1, 2 and 6 compete within the same type and exactly the same product set. A removal
    // takes effect at once, so later entries are compared with the survivors.
    for (auto it = list.begin(); it != list.end();) {
        bool latest = true;
        if (it->type == 1 || it->type == 2 || it->type == 6)
            for (const auto& other : list)
                if (other.updateId != it->updateId && other.type == it->type && other.products == it->products
                    && it->version < other.version)
                    latest = false;
        it = latest ? std::next(it) : list.erase(it);
    }
    // Goes through the list once in id order and erases as it goes: a removed carrier is gone for
    // later entries, but those already passed are not judged again.
    for (auto it = list.begin(); it != list.end();) {
        bool resolved = true;
        for (const auto& dependency : it->dependencies) {
            Product* product = installed(dependency.first);
            // An installed product with an unsuitable version does not end the matter; a listed
            // update may still supply a suitable one.
            if (product && matchesPlatform(dependency.second, 1, product->getInstalledVersion(4096)))
                continue;
            // The search includes the entry being judged, so an update that carries the needed
            // product in a fitting version meets its own dependency.
            bool met = false;
            for (const auto& other : list)
                if (other.products.count(dependency.first) && matchesPlatform(dependency.second, 1, other.version)) {
                    met = true;
                    break;
                }
            if (!met) {
                resolved = false;
                break;
            }
        }
        it = resolved ? std::next(it) : list.erase(it);
    }
    std::set<unsigned> ids;
    for (const auto& info : list)
        ids.insert(info.updateId.bytes()[14] * 256u + info.updateId.bytes()[15]);
    return ids;
}

const char* randomVersion(std::mt19937& random)
{
    static const char* versions[] = {"1.0", "1.0.0.1", "1.0.0.2", "1.1", "1.1.0.7", "2.0", "2.0.0.0", "0.9", "1.0.1"};
    return versions[random() % (sizeof versions / sizeof *versions)];
}

} // namespace

TEST(UpdateDatabase, IndexedPassesAgreeWithThePlainOnes)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // Starts afresh from the seed, so a failing list can be produced again by running the same
        // program; the trace above names the seed.
        std::mt19937 random(seed);
        MemoryProducts installation;
        for (unsigned product = 1; product <= 40; ++product) {
            // Leaves about a third of the products uninstalled.
            if (random() % 3 == 0)
                continue;
            const std::uint32_t type = (const std::uint32_t[]){1, 8, 4, 2}[random() % 4];
            std::map<std::int32_t, const char*> versions;
            // Each target gets a version with a chance of one in three, so some products have none
            // at all and others have target 8 alone.
            for (std::int32_t target : {1, 2, 4, 8, 128})
                if (random() % 3 == 0)
                    versions[target] = randomVersion(random);
            installation.add(product, type, versions);
        }
        std::vector<UpdateInfo2> updates;
        for (unsigned id = 1; id <= 300; ++id) {
            std::set<unsigned> products{1 + unsigned(random() % 40)};
            // The second number may equal the first, in which case the set keeps a single product.
            if (random() % 5 == 0)
                products.insert(1 + unsigned(random() % 40));
            std::vector<UpdateDependency> dependencies, requirements;
            // Often enough that dependencies hang on updates that are themselves unresolvable.
            while (random() % 3 == 0)
                dependencies.push_back(needs(1 + unsigned(random() % 60), random() % 2 ? "1.0" : ""));
            // Numbers 41 to 45 are never installed, so some requirements fail for want of the
            // product and others for its version. The dependencies above reach up to 60 for the
            // same reason, and no update carries those products either.
            if (random() % 10 == 0)
                requirements.push_back(needs(1 + unsigned(random() % 45), random() % 2 ? "1.0.0.1" : "", random() % 2 ? "1.1" : ""));
            const std::int32_t type = (const std::int32_t[]){1, 2, 2, 2, 4, 5, 6}[random() % 7];
            updates.push_back(update(id, type, randomVersion(random), products, dependencies, requirements));
        }
        UpdateList list = listOf(updates);
        UpdateDB::UpdateFilter(list, installation.provider()).postProcessUpdateList();
        // The ids 1 to 300 are distinct, so listOf merges nothing and both filters begin with the
        // same updates.
        EXPECT_EQ(idsOf(list), quadraticFilter(updates, installation));
    }
}
