#include "ResourceFixture.h"

#include "engine/ProductResourceScan.h"
#include "engine/ResourceFinder.h"
#include "engine/ResourceTypeDescriptor.h"

#include <gp/Path.h>
#include <productdb/infodb/EngineServices.h>
#include <support/ContainerWriter.h>
#include <zelxml/Document.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

using namespace ZEL::PX3;
using resource_test::ResourceTest;
using zel::commons::VersionNumber;
using zel::test::hostOf;
using zel::test::putFile;

namespace {

std::string meta(const std::string& version, const std::string& vendor, const std::string& name, const std::string& type)
{
    return "<resource version=\"" + version + "\">" + (vendor.empty() ? "" : "<vendor>" + vendor + "</vendor>") + "<name>" + name + "</name><type>" + type + "</type></resource>";
}

ZEL::GP::Path folder(const std::string& text)
{
    ZEL::GP::Path path;
    path.setDirectory(text);
    return path;
}

bool exists(const std::string& windowsText)
{
    return std::filesystem::exists(hostOf(windowsText));
}

std::set<std::string> entriesOf(const std::string& windowsFolder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(hostOf(windowsFolder), error))
        names.insert(entry.path().filename().string());
    return names;
}

class ResourceScan : public ResourceTest {
protected:
    std::string target(const std::string& relative) { return manager->commonFolder() + relative; }
    std::string temp()
    {
        ZEL::GP::Path path;
        Engine::instance().getPath(10, path);
        return path.fullText;
    }
    bool scan(const std::string& windowsFolder) { return manager->scan(folder(windowsFolder)); }
    std::string cachedVersion(const std::string& level, const std::string& type)
    {
        std::vector<std::string> rows;
        SQLiteDatabase db("C:\\State\\pal.db", 1);
        db.queryStrings("SELECT version FROM rsrc_cache WHERE level_1 = ?1 AND type = ?2;", rows, {level, type});
        return rows.empty() ? "" : rows.front();
    }
};

} // namespace

TEST_F(ResourceScan, FoldersWithoutResourcesAreScannedWithoutWork)
{
    putFile("C:\\Content\\Plain\\sample.wav", "x");
    EXPECT_TRUE(scan("C:\\Content\\Plain\\"));
    EXPECT_TRUE(scan("C:\\Content\\Missing\\"));
    EXPECT_FALSE(exists(manager->commonFolder()));
    EXPECT_EQ(loggedCount("ResourceManager::updateResources"), 0u);
}

TEST_F(ResourceScan, SetsAreCopiedOnceWithTheirMetaFile)
{
    const std::string sets = "C:\\Content\\Keys\\PAResources\\";
    putFile(sets + "image\\Keys\\Keys.meta", meta("1.2", "", "Keys", "image"));
    putFile(sets + "image\\Keys\\logo.PNG", "logo");
    putFile(sets + "image\\Keys\\Large Set\\Logo@2x.Png", "large");
    // A product folder with a meta file is one set: its subfolders are no sets of their own.
    putFile(sets + "image\\Keys\\Nested\\Nested.meta", meta("1.0", "Keys", "Nested", "image"));
    putFile(sets + "image\\Acme\\Drums\\drums.meta", meta("2.0.0.1", "Acme", "Drums", "image"));
    putFile(sets + "image\\Acme\\Drums\\icon.jpg", "drums");
    ASSERT_TRUE(scan("C:\\Content\\Keys\\"));

    EXPECT_EQ(zel::test::readFile(hostOf(target("image\\keys\\logo.png"))), "logo");
    EXPECT_EQ(zel::test::readFile(hostOf(target("image\\keys\\large set\\Logo@2x.png"))), "large");
    EXPECT_EQ(entriesOf(target("image\\keys\\")), (std::set<std::string>{"keys.meta", "logo.png", "large set", "nested"}));
    // The nested folder is part of the set, not a set of its own; no meta file is copied.
    EXPECT_EQ(entriesOf(target("image\\keys\\nested\\")), std::set<std::string>{});
    EXPECT_EQ(zel::test::readFile(hostOf(target("image\\acme\\drums\\icon.jpg"))), "drums");
    EXPECT_EQ(cachedVersion("Keys", "image"), "1.2.0.0");
    EXPECT_EQ(cachedVersion("Acme|Drums", "image"), "2.0.0.1");
    EXPECT_EQ(cachedVersion("Keys|Nested", "image"), "");
    EXPECT_TRUE(logged("ResourceManager::updateResources : updating Keys(image) to v.1.2.0.0"));
    // The staging folder became the set.
    EXPECT_EQ(entriesOf(target("image\\")), (std::set<std::string>{"keys", "acme"}));

    // Written meta files read back as the set's own.
    zelxml::Document document;
    ASSERT_TRUE(zelxml::loadFromFile(document, ZEL::GP::Path(target("image\\keys\\keys.meta"))));
    ResourceDescriptor back{VersionNumber(), "", "Keys", "image"};
    EXPECT_TRUE(back.matchesMetaXml(document));
    EXPECT_EQ(back.version, VersionNumber::fromString("1.2"));

    // The same versions again: nothing is copied.
    std::filesystem::remove(hostOf(target("image\\keys\\logo.png")));
    ASSERT_TRUE(scan("C:\\Content\\Keys\\"));
    EXPECT_FALSE(exists(target("image\\keys\\logo.png")));
    EXPECT_TRUE(logged("ResourceManager::updateResources : Keys(image) resources already up-to-date (v.1.2.0.0)"));
    EXPECT_TRUE(logged("ResourceManager::updateResources : Acme|Drums(image) resources already up-to-date (v.2.0.0.1)"));

    // A newer set replaces the old folder as a whole.
    putFile(sets + "image\\Keys\\Keys.meta", meta("1.3", "", "Keys", "image"));
    std::filesystem::remove(hostOf(sets + "image\\Keys\\logo.PNG"));
    ASSERT_TRUE(scan("C:\\Content\\Keys\\"));
    EXPECT_FALSE(exists(target("image\\keys\\logo.png")));
    EXPECT_TRUE(exists(target("image\\keys\\large set\\Logo@2x.png")));
    EXPECT_EQ(cachedVersion("Keys", "image"), "1.3.0.0");
}

TEST_F(ResourceScan, SetsWithoutAUsableMetaFileAreSkipped)
{
    const struct {
        const char* what;
        std::string metaText;
    } cases[] = {
        {"not XML", "this is no XML"},
        {"no version", "<resource><name>Keys</name><type>image</type></resource>"},
        {"another product", meta("1.0", "", "Other", "image")},
        {"another type", meta("1.0", "", "Keys", "color")},
        {"a vendor the folder lacks", meta("1.0", "Acme", "Keys", "image")},
        {"version 0.0.0.0", meta("0.0.0.0", "", "Keys", "image")},
    };
    for (const auto& c : cases) {
        putFile("C:\\Content\\Bad\\PAResources\\image\\Keys\\Keys.meta", c.metaText);
        putFile("C:\\Content\\Bad\\PAResources\\image\\Keys\\logo.png", "x");
        EXPECT_TRUE(scan("C:\\Content\\Bad\\")) << c.what;
        EXPECT_FALSE(exists(target("image\\keys"))) << c.what;
    }
    // A type folder whose name is no type name is no set either.
    putFile("C:\\Content\\Odd\\PAResources\\im.age\\Keys\\Keys.meta", meta("1.0", "", "Keys", "im.age"));
    EXPECT_TRUE(scan("C:\\Content\\Odd\\"));
    EXPECT_FALSE(exists(manager->commonFolder()));
}

TEST_F(ResourceScan, AnUpdatedSetDropsItsCachedLookUps)
{
    ASSERT_EQ(manager->addResourceTypeFromDescriptor({ResourceTypeDescriptor::File, "image", {"png"}}), 0);
    putFile("C:\\Content\\Keys\\PAResources\\image\\Keys\\Keys.meta", meta("1.0", "", "Keys", "image"));
    putFile("C:\\Content\\Keys\\PAResources\\image\\Keys\\logo.png", "v1");
    putFile("C:\\Content\\Keys\\PAResources\\image\\Other\\Other.meta", meta("1.0", "", "Other", "image"));
    putFile("C:\\Content\\Keys\\PAResources\\image\\Other\\logo.png", "other");
    ASSERT_TRUE(scan("C:\\Content\\Keys\\"));
    std::string out;
    ASSERT_EQ(manager->getResource("image", "KEYS", "logo", out, true), 0);
    ASSERT_EQ(manager->getResource("image", "Other", "logo", out, true), 0);
    EXPECT_EQ(manager->cacheSize(), 2u);
    EXPECT_TRUE(manager->cacheFilled());

    putFile("C:\\Content\\Keys\\PAResources\\image\\Keys\\Keys.meta", meta("2.0", "", "Keys", "image"));
    ASSERT_TRUE(scan("C:\\Content\\Keys\\"));
    // Only the updated set's keys go, compared without letter case.
    EXPECT_EQ(manager->cacheSize(), 1u);
    EXPECT_FALSE(manager->cacheFilled());
}

TEST_F(ResourceScan, InstallingAFolder)
{
    putFile("C:\\Src\\a.meta", "old meta");
    putFile("C:\\Src\\sub\\Icon.PNG", "icon");
    putFile("C:\\Src\\Odd.Dir\\x.txt", "x");
    putFile("C:\\Dst\\Keys\\stale.png", "stale");
    const ResourceDescriptor set{VersionNumber::fromString("1.5"), "", "Keys", "image"};
    ASSERT_TRUE(installResourceFolder(folder("C:\\Src\\"), folder("C:\\Dst\\Keys\\"), set));
    EXPECT_EQ(zel::test::readFile(hostOf("C:\\Dst\\Keys\\sub\\Icon.png")), "icon");
    EXPECT_FALSE(exists("C:\\Dst\\Keys\\a.meta"));
    EXPECT_FALSE(exists("C:\\Dst\\Keys\\stale.png"));
    EXPECT_TRUE(exists("C:\\Dst\\Keys\\" + safeFolderName("Odd.Dir") + "\\x.txt"));
    EXPECT_TRUE(exists("C:\\Dst\\Keys\\keys.meta"));
    EXPECT_EQ(entriesOf("C:\\Dst\\"), (std::set<std::string>{"Keys"}));

    // The staging folder is "<target>_<version>": when it cannot be made, the old set stays.
    putFile("C:\\Dst\\Keys_1.6.0.0", "in the way");
    const ResourceDescriptor newer{VersionNumber::fromString("1.6"), "", "Keys", "image"};
    EXPECT_FALSE(installResourceFolder(folder("C:\\Src\\"), folder("C:\\Dst\\Keys\\"), newer));
    EXPECT_TRUE(exists("C:\\Dst\\Keys\\sub\\Icon.png"));
    EXPECT_FALSE(installResourceFolder(folder("C:\\Missing\\"), folder("C:\\Dst\\Other\\"), set));
}

// Source names that Windows takes for one name (folders in their safe form, extensions
// lower-cased, ASCII case ignored) make one entry of the installed set.
TEST_F(ResourceScan, InstallingAFolderWhoseNamesMeetInOneEntry)
{
    putFile("C:\\Src\\a.meta", "meta");
    // On the host, where these are four names.
    const std::string source = hostOf("C:\\Src");
    for (const char* name : {"/Pics/Icon.PNG", "/pics/icon.png"}) {
        std::filesystem::create_directories(std::filesystem::path(source + name).parent_path());
        std::ofstream(source + name) << name;
    }
    const ResourceDescriptor set{VersionNumber::fromString("1.0"), "", "Keys", "image"};
    ASSERT_TRUE(installResourceFolder(folder("C:\\Src\\"), folder("C:\\Dst\\Keys\\"), set));
    EXPECT_EQ(entriesOf("C:\\Dst\\Keys\\"), (std::set<std::string>{"pics", "keys.meta"}));
    const std::set<std::string> icons = entriesOf("C:\\Dst\\Keys\\pics\\");
    ASSERT_EQ(icons.size(), 1u);
    const std::string content = zel::test::readFile(hostOf("C:\\Dst\\Keys\\pics\\" + *icons.begin()));
    EXPECT_TRUE(content == "/Pics/Icon.PNG" || content == "/pics/icon.png") << content;
}

namespace {

std::string container(const std::vector<std::pair<std::string, std::string>>& items)
{
    zel::test::ContainerSpec spec;
    spec.sections.push_back({});
    std::uint32_t id = 1;
    for (const auto& [name, data] : items)
        spec.sections.back().items.push_back({name, id++, 0, data});
    return zel::test::buildContainer(spec);
}

// A good container of one set, cut short inside its last section.
std::string truncatedContainer(const std::string& product)
{
    const std::string whole = container({{".PAResources|image|" + product + "|" + product + ".meta", meta("1.0", "", product, "image")},
        {".PAResources|image|" + product + "|a.png", "a"}});
    return whole.substr(0, whole.size() - 3);
}

} // namespace

TEST_F(ResourceScan, ContainersAreExtractedScannedAndRemoved)
{
    const std::set<std::string> before = entriesOf(temp());
    putFile("C:\\Content\\Box\\Box.zelcnt",
        container({{".PAResources|image|Box|Box.meta", meta("3.0", "", "Box", "image")},
            {".PAResources|image|Box|pics|icon.png", "icon"},
            {"notes.txt", "ignored"}}));
    EXPECT_TRUE(scan("C:\\Content\\Box\\"));
    EXPECT_EQ(zel::test::readFile(hostOf(target("image\\box\\pics\\icon.png"))), "icon");
    EXPECT_TRUE(logged("ResourceManager::scanMonolith : 2 out of 2 resource files extracted from Box.zelcnt"));
    EXPECT_EQ(entriesOf(temp()), before);
}

// Hidden entries are passed over as a folder walk passes them: a hidden type or product folder, a
// hidden meta file (its folder then holds no set) and a hidden container are no sources; entries
// that only look alike (other extensions, a folder named like a meta file) are no sets either.
TEST_F(ResourceScan, HiddenEntriesAreNoSources)
{
    struct Case {
        const char* name;
        const char* hidden; // below the content folder; none when empty
        bool inContainer;
        bool collected;
    };
    const Case cases[] = {
        {"Shown", "", false, true},
        {"TypeHidden", "PAResources\\image", false, false},
        {"ProductHidden", "PAResources\\image\\ProductHidden", false, false},
        {"MetaHidden", "PAResources\\image\\MetaHidden\\MetaHidden.meta", false, false},
        {"BoxShown", "", true, true},
        {"BoxHidden", "BoxHidden.zelcnt", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = std::string("C:\\Content\\") + c.name + "\\";
        const std::string set = content + "PAResources\\image\\" + c.name + "\\";
        if (c.inContainer) {
            putFile(content + c.name + ".zelcnt",
                container({{std::string(".PAResources|image|") + c.name + "|" + c.name + ".meta", meta("1.0", "", c.name, "image")},
                    {std::string(".PAResources|image|") + c.name + "|logo.png", "logo"}}));
        } else {
            putFile(set + c.name + ".meta", meta("1.0", "", c.name, "image"));
            putFile(set + "logo.png", "logo");
            // Neither is a meta file of the set.
            putFile(set + c.name + ".meta.txt", meta("9.0", "", c.name, "image"));
            ASSERT_TRUE(zel::os::createFolderPath(set + "folder.meta"));
        }
        if (*c.hidden) {
            ASSERT_TRUE(zel::os::setFileAttributes(content + c.hidden, zel::os::FileAttribute::Hidden));
        }
        EXPECT_TRUE(scan(content));
        EXPECT_EQ(cachedVersion(c.name, "image"), c.collected ? "1.0.0.0" : "");
        EXPECT_EQ(exists(target(std::string("image\\") + lowerKeyText(c.name) + "\\logo.png")), c.collected);
        EXPECT_EQ(logged(std::string("extracted from ") + c.name + ".zelcnt"), c.inContainer && c.collected);
    }
}

// Names are matched as Windows matches them, ignoring case: a resources folder of another case
// is the resources folder, and container items whose folders differ only in case share them.
TEST_F(ResourceScan, NamesThatDifferOnlyInCaseAreOneEntry)
{
    putFile("C:\\Content\\Low\\paresources\\image\\Low\\Low.meta", meta("1.0", "", "Low", "image"));
    putFile("C:\\Content\\Low\\paresources\\image\\Low\\logo.png", "low");
    EXPECT_TRUE(scan("C:\\Content\\Low\\"));
    EXPECT_EQ(zel::test::readFile(hostOf(target("image\\low\\logo.png"))), "low");

    putFile("C:\\Content\\Box\\Box.zelcnt",
        container({{".PAResources|image|Box|Box.meta", meta("3.0", "", "Box", "image")},
            {".PAResources|image|box|pics|Icon.png", "first"},
            {".PAResources|IMAGE|BOX|PICS|icon.png", "second"}}));
    EXPECT_TRUE(scan("C:\\Content\\Box\\"));
    EXPECT_TRUE(logged("ResourceManager::scanMonolith : 3 out of 3 resource files extracted from Box.zelcnt"));
    EXPECT_EQ(entriesOf(target("image\\box\\pics\\")), (std::set<std::string>{"Icon.png"}));
    EXPECT_EQ(zel::test::readFile(hostOf(target("image\\box\\pics\\Icon.png"))), "second");
}

TEST_F(ResourceScan, ContainerItemsThatWouldLeaveTheExtractionFolderFailTheContainer)
{
    const std::set<std::string> before = entriesOf(temp());
    const char* hostile[] = {".PAResources|..|..|x", ".PAResources||image|x", ".PAResources|image|C:x",
        ".PAResources|image|a\\..\\..\\x", ".PAResources|image|/tmp/x", ".PAResources|.|x",
        ".."};
    for (const char* name : hostile) {
        putFile("C:\\Content\\Evil\\Evil.zelcnt",
            container({{".PAResources|image|Evil|Evil.meta", meta("1.0", "", "Evil", "image")}, {name, "payload"}}));
        const bool counted = std::string(name).rfind(".PAResources", 0) == 0;
        EXPECT_EQ(scan("C:\\Content\\Evil\\"), !counted) << name;
        EXPECT_EQ(entriesOf(temp()), before) << name;
        EXPECT_EQ(exists(target("image\\evil")), !counted) << name;
    }
    EXPECT_FALSE(exists("C:\\x"));
    EXPECT_FALSE(exists(temp() + "x"));
}

TEST_F(ResourceScan, AContainerWithAnUnwritableItemFailsWithTheCounts)
{
    const std::set<std::string> before = entriesOf(temp());
    // The second item needs the first one's file as its folder.
    putFile("C:\\Content\\Half\\Half.zelcnt",
        container({{".PAResources|image|Half|x", "file"}, {".PAResources|image|Half|x|y.png", "below a file"}}));
    EXPECT_FALSE(scan("C:\\Content\\Half\\"));
    EXPECT_TRUE(logged("ResourceManager::scanMonolith : 1 out of 2 resource files extracted from Half.zelcnt"));
    EXPECT_TRUE(logged("ERROR: ResourceManager::scanMonolith : Unable to extract part of the content of C:\\Content\\Half\\Half.zelcnt "));
    EXPECT_EQ(entriesOf(temp()), before);

    // A container whose directory runs past its end: the walk stops and the folder fails.
    putFile("C:\\Content\\Cut\\Cut.zelcnt", truncatedContainer("Cut"));
    EXPECT_FALSE(scan("C:\\Content\\Cut\\"));
    EXPECT_EQ(entriesOf(temp()), before);
    EXPECT_FALSE(exists(target("image\\cut")));
}

namespace {

ResourceScanProduct product(const char* upid, std::int32_t change, bool random = false)
{
    ResourceScanProduct p;
    p.upid = zel::commons::UPID::fromString(upid);
    p.randomUpid = random;
    p.installationChange = change;
    p.name = p.internalName = p.recordName = upid;
    return p;
}

} // namespace

TEST_F(ResourceScan, TheProductResourceScanKeepsWhatNeedsARescan)
{
    const std::vector<ResourceScanProduct> products = {
        product("00000000-0000-0000-0000-000000000001", 1), product("00000000-0000-0000-0000-000000000002", 2),
        product("00000000-0000-0000-0000-000000000003", 3), product("00000000-0000-0000-0000-000000000004", 3, true),
        product("00000000-0000-0000-0000-000000000005", 0)};
    ASSERT_EQ(engineDB->setResourceVersion({VersionNumber::fromString("1"), "", "Keys", "image"}), 0);
    // Without the resource folder everything is collected anew.
    {
        ProductResourceScan scan(products, engineDB, manager, Engine::instance());
        EXPECT_EQ(scan.products().size(), 5u);
        EXPECT_FALSE(engineDB->hasResource({VersionNumber(), "", "Keys", "image"}));
        EXPECT_TRUE(logged("ProductResourceScan::ProductResourceScan : 5 products need rescan"));
    }
    ASSERT_TRUE(zel::os::createFolderPath(manager->commonFolder()));
    ASSERT_EQ(engineDB->setResourceVersion({VersionNumber::fromString("1"), "", "Keys", "image"}), 0);
    ProductResourceScan scan(products, engineDB, manager, Engine::instance());
    ASSERT_EQ(scan.products().size(), 2u);
    EXPECT_EQ(scan.products()[0].upid.toString(), "00000000-0000-0000-0000-000000000002");
    EXPECT_EQ(scan.products()[1].upid.toString(), "00000000-0000-0000-0000-000000000003");
    EXPECT_TRUE(engineDB->hasResource({VersionNumber(), "", "Keys", "image"}));
    EXPECT_TRUE(scan.isSameAs(ProductResourceScan(products, engineDB, manager, Engine::instance())));
    EXPECT_FALSE(scan.isSameAs(ProductResourceScan({products[1]}, engineDB, manager, Engine::instance())));
}

TEST_F(ResourceScan, ProductFoldersAndTheirVersionRecords)
{
    ZEL::GP::Path shared;
    ASSERT_TRUE(Engine::instance().getPath(8, shared));
    // The shown name's folder is missing; the internal name's holds the set.
    putFile(shared.fullText + "KeysInternal\\PAResources\\image\\Keys\\Keys.meta", meta("1.0", "", "Keys", "image"));
    putFile(shared.fullText + "KeysInternal\\PAResources\\image\\Keys\\logo.png", "shared");
    ResourceScanProduct keys = product("00000000-0000-0000-0000-00000000000a", 2);
    keys.name = keys.recordName = "Keys";
    keys.internalName = "KeysInternal";
    keys.version = VersionNumber::fromString("4.1");
    // A product whose content folder holds a broken container: no version record, the scan goes on.
    putFile("C:\\Content\\Broken\\Broken.zelcnt", truncatedContainer("Broken"));
    ResourceScanProduct broken = product("00000000-0000-0000-0000-00000000000b", 2);
    broken.contentDir = "C:\\Content\\Broken\\";
    broken.version = VersionNumber::fromString("1.0");
    ResourceScanProduct random = product("00000000-0000-0000-0000-00000000000c", 2, true);
    random.version = VersionNumber::fromString("1.0");

    ProductResourceScan scan({broken, keys, random}, engineDB, manager, Engine::instance());
    scan.perform();
    EXPECT_EQ(zel::test::readFile(hostOf(target("image\\keys\\logo.png"))), "shared");
    EXPECT_EQ(loggedCount("WARNING: ProductResourceScan::perform : " + shared.fullText + "Keys\\ does not exist"), 1u);
    EXPECT_TRUE(logged("ProductResourceScan::perform : " + shared.fullText + "KeysInternal\\"));
    VersionNumber recorded;
    EXPECT_EQ(engineDB->getInstalledVersion(keys.upid, recorded), 0);
    EXPECT_EQ(recorded, keys.version);
    EXPECT_EQ(engineDB->getInstalledVersion(broken.upid, recorded), ZEL::PA::ERROR_PRODUCT_NOT_FOUND);
    EXPECT_EQ(engineDB->getInstalledVersion(random.upid, recorded), ZEL::PA::ERROR_PRODUCT_NOT_FOUND);
    EXPECT_TRUE(logged("ProductResourceScan::perform : end of product resource scan"));
}

// One scan keeps the listing of the folder its sets go into: a set met again later in the scan
// replaces what the scan put there, also where the folder held the set under another case.
TEST_F(ResourceScan, ASetMetAgainInOneScanReplacesWhatTheScanInstalled)
{
    putFile(target("image\\Keys\\old.png"), "from before");
    std::vector<ResourceScanProduct> products;
    for (const auto& [folder, version, bytes] : {std::tuple<std::string, std::string, std::string>{"Old", "1.0", "first"},
             {"New", "2.0", "second"}}) {
        putFile("C:\\Content\\" + folder + "\\PAResources\\image\\Keys\\Keys.meta", meta(version, "", "Keys", "image"));
        putFile("C:\\Content\\" + folder + "\\PAResources\\image\\Keys\\logo.png", bytes);
        ResourceScanProduct p = product(("00000000-0000-0000-0000-00000000000" + std::to_string(products.size() + 1)).c_str(), 2);
        p.contentDir = "C:\\Content\\" + folder + "\\";
        products.push_back(p);
    }
    ProductResourceScan(products, engineDB, manager, Engine::instance()).perform();

    EXPECT_TRUE(logged("ResourceManager::updateResources : updating Keys(image) to v.1.0.0.0"));
    EXPECT_TRUE(logged("ResourceManager::updateResources : updating Keys(image) to v.2.0.0.0"));
    EXPECT_FALSE(logged("ERROR"));
    EXPECT_EQ(entriesOf(target("image\\")), std::set<std::string>{"keys"});
    EXPECT_EQ(entriesOf(target("image\\keys\\")), (std::set<std::string>{"keys.meta", "logo.png"}));
    EXPECT_EQ(zel::test::readFile(hostOf(target("image\\keys\\logo.png"))), "second");
    EXPECT_EQ(cachedVersion("Keys", "image"), "2.0.0.0");
}

namespace {

// A resource scan that ends the process when it logs a line holding `text`: a crash in the middle
// of the scan, with its batch still open.
struct DyingScan : ProductResourceScan {
    DyingScan(std::vector<ResourceScanProduct> products, std::shared_ptr<EngineDB> db,
        std::shared_ptr<ResourceManager> resources, std::string text)
        : ProductResourceScan(std::move(products), std::move(db), std::move(resources), Engine::instance())
        , dyingAt(std::move(text))
    {
    }
    void log(const std::string& text, unsigned level) const override
    {
        if (text.find(dyingAt) != std::string::npos)
            ::_exit(0);
        ProductResourceScan::log(text, level);
    }
    std::string dyingAt;
};

} // namespace

// Whatever stops a scan, another connection finds pal.db whole, without a version for a set that
// was not copied or a product whose sets were not recorded, and the next scan completes it.
TEST_F(ResourceScan, AFailingOrInterruptedScanLeavesTheEngineDatabaseConsistent)
{
    const std::string names[] = {"Alpha", "Beta", "Gamma"};
    const std::string lowerNames[] = {"alpha", "beta", "gamma"}; // as the common folder names them
    std::vector<ResourceScanProduct> products;
    for (const std::string& name : names) {
        putFile("C:\\Content\\" + name + "\\PAResources\\image\\" + name + "\\" + name + ".meta", meta("1.0", "", name, "image"));
        putFile("C:\\Content\\" + name + "\\PAResources\\image\\" + name + "\\logo.png", name);
        ResourceScanProduct p = product(("00000000-0000-0000-0000-00000000000" + std::to_string(products.size() + 1)).c_str(), 2);
        p.contentDir = "C:\\Content\\" + name + "\\";
        p.version = VersionNumber::fromString("1.0");
        products.push_back(p);
    }
    auto installedVersion = [](const ResourceScanProduct& p) {
        std::vector<std::string> rows;
        SQLiteDatabase db("C:\\State\\pal.db", SQLITE_OPEN_READWRITE);
        db.queryStrings("SELECT version FROM inst_state WHERE upid = ?1;", rows, {p.upid.toString()});
        return rows.empty() ? "" : rows.front();
    };
    auto integrity = [] {
        std::vector<std::string> rows;
        SQLiteDatabase db("C:\\State\\pal.db", SQLITE_OPEN_READWRITE);
        db.queryStrings("PRAGMA integrity_check;", rows);
        return rows.empty() ? "" : rows.front();
    };

    // Interrupted: the process ends while the second product is scanned.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto db = std::make_shared<EngineDB>("C:\\State\\pal.db");
        auto resources = std::make_shared<ResourceManager>(db, manager->commonFolder(), Engine::instance());
        // After the second product's set was copied, when its shared folder is looked for.
        DyingScan(products, db, resources, products[1].name + "\\ does not exist").perform();
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(integrity(), "ok");
    for (std::size_t i = 0; i < products.size(); ++i) {
        const std::string& name = names[i];
        SCOPED_TRACE(name);
        // A recorded set has its files; a recorded product has its set recorded.
        if (!cachedVersion(name, "image").empty()) {
            EXPECT_TRUE(exists(target("image\\" + lowerNames[i] + "\\logo.png")));
        }
        if (!installedVersion(products[i]).empty()) {
            EXPECT_EQ(cachedVersion(name, "image"), "1.0.0.0");
        }
        EXPECT_EQ(cachedVersion(name, "image"), "") << "no commit before the scan's end";
        EXPECT_EQ(installedVersion(products[i]), "");
    }

    // Failing: the second set cannot be copied. The others are committed, the failed one and
    // its product are not, and no transaction is left open.
    putFile(target("image\\beta_1.0.0.0"), "in the way");
    ProductResourceScan(products, engineDB, manager, Engine::instance()).perform();
    EXPECT_FALSE(exists("C:\\State\\pal.db-journal"));
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(cachedVersion("Alpha", "image"), "1.0.0.0");
    EXPECT_EQ(cachedVersion("Beta", "image"), "");
    EXPECT_EQ(cachedVersion("Gamma", "image"), "1.0.0.0");
    EXPECT_EQ(installedVersion(products[0]), "1.0.0.0");
    EXPECT_EQ(installedVersion(products[1]), "");
    EXPECT_EQ(installedVersion(products[2]), "1.0.0.0");

    // The next scan does what is missing.
    std::filesystem::remove(hostOf(target("image\\beta_1.0.0.0")));
    ProductResourceScan(products, engineDB, manager, Engine::instance()).perform();
    EXPECT_EQ(cachedVersion("Beta", "image"), "1.0.0.0");
    EXPECT_EQ(installedVersion(products[1]), "1.0.0.0");
    EXPECT_EQ(zel::test::readFile(hostOf(target("image\\beta\\logo.png"))), "Beta");
}
