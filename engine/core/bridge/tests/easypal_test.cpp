/*
 * Runs EasyPAL against an engine and a PAL held in memory and checks its return codes, its outputs
 * and its exact log lines. A test fills the engine's product map; EasyPAL then asks the PAL for a
 * product handle, and the handle leads back to the test engine, which answers from that map. A
 * product must therefore be in the map before the call, and a lookup by number also needs an entry
 * in the PAL's number table. Log lines pile up for the length of a test, so a test clears them
 * before it compares a later stretch. The tests at the end use a plain TheRealPAL, for the errors
 * before initialization and for the table of bundle players.
 */
#include "EasyPAL.h"
#include "TheRealPAL.h"

#include <engine/StaticCommunicator.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

using namespace zel::cloud::client;
using zel::commons::UPID;
using ZEL::PA::HProduct;
using ZEL::PA::SNPID;

namespace {

// The defaults describe a product without a vendor and of type 2, for which getProductInfo falls
// back to the company and does not ask who powers it.
struct Product {
    std::string display = "Display";
    std::string company = "Velmora";
    std::string vendor;
    // Makes the vendor question return ERROR_ENGINE_BUSY although the vendor text has been written
    // by then.
    bool vendorFails = false;
    std::int32_t type = 2;
    std::int32_t poweredBy = 0;
    bool bundle = false;
    std::vector<UPID> members;
};

// The engine side of the test products: the communicator's product slots, answered from a map.
class TestEngine : public ZEL::PA::StaticCommunicator {
public:
    std::map<UPID, Product> products;
    // Goes up before the product is looked up, so a question about an unknown UPID counts too.
    int poweredByAsked = 0;

    // Shared lookup of the product slots. For an unknown UPID the fill function does not run, so
    // the caller's output keeps its old value and the error is the sole sign.
    template <class F>
    eError answer(const UPID& upid, F fill)
    {
        const auto found = products.find(upid);
        if (found == products.end())
            return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
        return fill(found->second);
    }
    eError productGetDisplayName(const UPID& u, std::string& out) override
    {
        return answer(u, [&](Product& p) { out = p.display; return ZEL::PA::ERROR_NO_ERROR; });
    }
    eError productGetFlavourName(const UPID& u, SNPID, std::string& out) override
    {
        // The suffix shows which slot was asked: a display name fetched by product number comes
        // back as "Display flavour", not "Display".
        return answer(u, [&](Product& p) { out = p.display + " flavour"; return ZEL::PA::ERROR_NO_ERROR; });
    }
    eError productGetSNPID(const UPID& u, SNPID& out) override
    {
        return answer(u, [&](Product&) { out = SNPID(0x2a); return ZEL::PA::ERROR_NO_ERROR; });
    }
    // One available download, 7, of the first product; the size question fails for 8.
    eError updateGetTitle(const zel::commons::DownloadID& id, std::string& out) override
    {
        // The title is written before the id is judged, so an id other than 7 or 8 leaves text
        // behind together with ERROR_INVALID_ARGUMENT.
        out = "Title " + id.toString();
        return id == zel::commons::DownloadID(7) || id == zel::commons::DownloadID(8) ? ZEL::PA::ERROR_NO_ERROR
                                                                                      : ZEL::PA::ERROR_INVALID_ARGUMENT;
    }
    eError updateGetUPID(const zel::commons::DownloadID&, UPID& out) override
    {
        // Takes the smallest UPID of the map. Since add() makes random UPIDs, a test can predict
        // this answer just while the map holds one product.
        out = products.empty() ? UPID() : products.begin()->first;
        return ZEL::PA::ERROR_NO_ERROR;
    }
    eError updateGetVersion(const zel::commons::DownloadID&, zel::commons::VersionNumber& out) override
    {
        out = zel::commons::VersionNumber::fromString("1.2.3");
        return ZEL::PA::ERROR_NO_ERROR;
    }
    eError updateGetSize(const zel::commons::DownloadID& id, std::uint64_t& out) override
    {
        // Download 8 also gets a size, but with an error. As its title, UPID and version succeed,
        // it tests that EasyPAL hands out nothing when a late question fails.
        out = 5000;
        return id == zel::commons::DownloadID(8) ? ZEL::PA::ERROR_ENGINE_BUSY : ZEL::PA::ERROR_NO_ERROR;
    }
    eError productGetCompany(const UPID& u, std::string& out) override
    {
        return answer(u, [&](Product& p) { out = p.company; return ZEL::PA::ERROR_NO_ERROR; });
    }
    eError productGetVendor(const UPID& u, std::string& out) override
    {
        return answer(u, [&](Product& p) {
            out = p.vendor;
            return p.vendorFails ? ZEL::PA::ERROR_ENGINE_BUSY : ZEL::PA::ERROR_NO_ERROR;
        });
    }
    eError productGetWebsite(const UPID& u, std::string& out) override
    {
        return answer(u, [&](Product&) { out = "https://velmora.example"; return ZEL::PA::ERROR_NO_ERROR; });
    }
    eError productGetType(const UPID& u, std::int32_t& out) override
    {
        return answer(u, [&](Product& p) { out = p.type; return ZEL::PA::ERROR_NO_ERROR; });
    }
    eError productGetPoweredBy(const UPID& u, std::int32_t& out) override
    {
        ++poweredByAsked;
        return answer(u, [&](Product& p) { out = p.poweredBy; return ZEL::PA::ERROR_NO_ERROR; });
    }
    eError productIsBundle(const UPID& u, bool& out) override
    {
        return answer(u, [&](Product& p) { out = p.bundle; return ZEL::PA::ERROR_NO_ERROR; });
    }
    eError productGetBundleMembers(const UPID& u, std::vector<HProduct>& out) override
    {
        // Handles are appended to what the list holds, and members are not checked against the
        // map.
        return answer(u, [&](Product& p) {
            for (const UPID& m : p.members)
                out.push_back(HProduct{this, m});
            return ZEL::PA::ERROR_NO_ERROR;
        });
    }
};

// A PAL over the test engine: products by UPID and by number, the relevant products.
class TestPAL : public TheRealPAL {
public:
    explicit TestPAL(TestEngine& engine)
        : m_engine(engine) {}
    eError getProduct(const UPID& upid, HProduct& product) override
    {
        // On failure the caller's handle stays as it was; on success it names the engine as its
        // owner, which is how later questions on the handle reach the map.
        if (m_engine.products.count(upid) == 0)
            return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
        product = HProduct{&m_engine, upid};
        return ZEL::PA::ERROR_NO_ERROR;
    }
    eError getProduct(SNPID snpid, HProduct& product, std::int32_t kind) override
    {
        const auto found = numbers.find(snpid);
        // Any kind but 2 is refused, so a successful lookup by number also proves that EasyPAL
        // passes 2. The error differs from that of an unknown UPID, which lets the log lines tell
        // the two lookups apart.
        if (kind != 2 || found == numbers.end())
            return ZEL::PA::ERROR_UNKNOWN;
        return getProduct(found->second, product);
    }
    eError getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version,
        std::vector<HProduct>& products, bool getSuperseded) override
    {
        // These expectations pin the arguments EasyPAL passes on. A wrong one fails the running
        // test although the call still answers normally.
        EXPECT_EQ(authAppId, 11);
        EXPECT_TRUE(version.isNull());
        EXPECT_TRUE(getSuperseded);
        // The list is emptied here, so the appending seen in RelevantProductsAppend has to come
        // from EasyPAL.
        products.clear();
        for (const UPID& u : relevant)
            products.push_back(HProduct{&m_engine, u});
        return ZEL::PA::ERROR_NO_ERROR;
    }
    // A number whose UPID is missing from the engine's map passes this table and then fails with
    // ERROR_PRODUCT_NOT_FOUND.
    std::map<std::uint32_t, UPID> numbers;
    std::vector<UPID> relevant;

private:
    TestEngine& m_engine;
};

// Keeps each level in a list of its own, so the order between lines of different levels is lost.
struct Lines : PALLogger {
    void debug(const std::string& line) override { debugs.push_back(line); }
    void info(const std::string& line) override { infos.push_back(line); }
    void warning(const std::string& line) override { warnings.push_back(line); }
    std::vector<std::string> debugs, infos, warnings;
};

class EasyPALTest : public ::testing::Test {
protected:
    // Stores a copy under a new random UPID. Tests that need a UPID from the bundle table write to
    // engine.products directly.
    UPID add(Product product = Product())
    {
        const UPID upid = UPID::random();
        engine.products[upid] = product;
        return upid;
    }
    // Declaration order matters: pal keeps a reference to engine, and easy is built from pal and
    // lines, so each member follows those it uses.
    TestEngine engine;
    TestPAL pal{engine};
    Lines lines;
    EasyPAL easy{pal, lines};
};

const UPID kBundle = UPID::fromString("7a60d95a-27dc-4389-b3a4-1c23741b4592"); // players ...4f and ...0a
// This UPID and the next must agree with what EasyPAL's table lists for kBundle, as
// BundlePlayersTable checks.
const UPID kPlayerA = UPID::fromString("515c8333-3a04-4486-ba63-376f81227b4f");
const UPID kPlayerB = UPID::fromString("2382d326-db5b-4140-b3c4-6dce5759a20a");

} // namespace

TEST_F(EasyPALTest, AnUnknownProductLogsTheLookupOnce)
{
    const UPID unknown = UPID::random();
    std::string name = "unchanged";
    EXPECT_EQ(easy.getDisplayName(unknown, name), ZEL::PA::ERROR_PRODUCT_NOT_FOUND);
    EXPECT_EQ(name, "unchanged");
    // Comparing the whole list also catches a second warning for the same failed lookup.
    EXPECT_EQ(lines.warnings, std::vector<std::string>{"PAL getProduct error for upid " + unknown.toString() + ": ERROR_PRODUCT_NOT_FOUND"});
    lines.warnings.clear();
    EXPECT_EQ(easy.getDisplayName(SNPID(4096), name), ZEL::PA::ERROR_UNKNOWN);
    EXPECT_EQ(lines.warnings, std::vector<std::string>{"PAL getProduct error for snpid 00G: ERROR_UNKNOWN"});
    EXPECT_FALSE(easy.exists(unknown));
    EXPECT_FALSE(easy.exists(SNPID(4096)));
    EXPECT_EQ(lines.warnings.size(), 1u); // exists logs nothing

    const UPID known = add();
    // The number that failed above is now registered, which shows that EasyPAL does not remember
    // the failed lookup.
    pal.numbers[4096] = known;
    EXPECT_EQ(easy.getDisplayName(SNPID(4096), name), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(name, "Display flavour");
    UPID found;
    EXPECT_EQ(easy.getUPID(SNPID(4096), found), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(found, known);
    EXPECT_TRUE(easy.exists(known));
}

TEST_F(EasyPALTest, ProductNumberAndUpdateInfo)
{
    // Must stay the sole product of this test, because the update's UPID is taken from the first
    // entry of the map.
    const UPID known = add();
    SNPID number = 0;
    EXPECT_EQ(easy.getSNPID(known, number), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(number, SNPID(0x2a));
    const UPID unknown = UPID::random();
    EXPECT_EQ(easy.getSNPID(unknown, number), ZEL::PA::ERROR_PRODUCT_NOT_FOUND);

    const auto update = ZEL::PA::HUpdateInfo::make(&engine, zel::commons::DownloadID(7));
    PALUpdateInfo info;
    ASSERT_EQ(easy.getUpdateInfo(update, info), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(info.downloadId, zel::commons::DownloadID(7));
    EXPECT_EQ(info.title, "Title " + zel::commons::DownloadID(7).toString());
    EXPECT_EQ(info.upid, known);
    EXPECT_EQ(info.version, zel::commons::VersionNumber::fromString("1.2.3"));
    EXPECT_EQ(info.size, 5000u);

    lines.warnings.clear();
    // A fresh object is needed, since the one above already holds a title and could not show that
    // nothing was written.
    PALUpdateInfo untouched;
    EXPECT_EQ(easy.getUpdateInfo(ZEL::PA::HUpdateInfo::make(&engine, zel::commons::DownloadID(8)), untouched), ZEL::PA::ERROR_ENGINE_BUSY);
    EXPECT_TRUE(untouched.title.empty()) << "nothing is written on failure";
    // A handle without an owner has no engine to ask, and is answered with an error and a warning
    // of its own.
    EXPECT_EQ(easy.getUpdateInfo(ZEL::PA::HUpdateInfo::make(nullptr, zel::commons::DownloadID(7)), untouched), ZEL::PA::ERROR_INVALID_HNDL);
    EXPECT_EQ(lines.warnings, (std::vector<std::string>{"PAL getUpdateInfo error: ERROR_ENGINE_BUSY", "PAL getUpdateInfo error: ERROR_INVALID_HNDL"}));
}

TEST_F(EasyPALTest, OemTest)
{
    // A vendor that is not empty decides and otherwise the company does; the product is OEM unless
    // the deciding name matches one exact spelling. Vendor "Other" thus wins over the company,
    // "velmora" counts as OEM because of its small letter, and two empty names count as OEM.
    const struct {
        const char* vendor;
        const char* company;
        bool oem;
    } cases[] = {
        {"", "", true},
        {"Velmora", "Other", false},
        {"", "Velmora", false},
        {"Other", "Velmora", true},
        {"velmora", "Velmora", true},
        {"", "Other", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(easy.isOemProduct(c.vendor, c.company), c.oem) << c.vendor << "/" << c.company;

    Product thirdParty;
    thirdParty.vendor = "Other";
    Product failingVendor;
    failingVendor.vendorFails = true; // an empty vendor: the company decides
    // The first product turns this to true and the second back to false, so both calls have to
    // write it.
    bool oem = false;
    EXPECT_EQ(easy.isOemProduct(add(thirdParty), oem), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_TRUE(oem);
    EXPECT_EQ(easy.isOemProduct(add(failingVendor), oem), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_FALSE(oem);
    EXPECT_TRUE(lines.warnings.empty());
}

TEST_F(EasyPALTest, ProductInfo)
{
    // Besides the texts, a case states how often the powered-by slot may be asked: once for types
    // 0 and 4, not at all for type 2.
    struct Case {
        const char* name;
        Product product;
        std::string vendor, player;
        int poweredByAsked;
    };
    Product failing;
    failing.vendorFails = true;
    Product sampled;
    sampled.type = 4;
    sampled.poweredBy = 2;
    Product other = sampled;
    other.poweredBy = 1;
    Product zero = sampled;
    zero.type = 0;
    Product plugin;
    plugin.type = 2;
    plugin.vendor = "Vendor";
    const Case cases[] = {
        {"vendor fails", failing, "Velmora", "", 0},
        {"type 4 by 2", sampled, "Velmora", "Samplora", 1},
        {"type 4 by 1", other, "Velmora", "", 1},
        {"type 0 by 2", zero, "Velmora", "Samplora", 1},
        {"type 2", plugin, "Vendor", "", 0},
    };
    for (const Case& c : cases) {
        // The counter runs on across the cases, so it starts again for each.
        engine.poweredByAsked = 0;
        const UPID upid = add(c.product);
        PALProductInfo info;
        ASSERT_EQ(easy.getProductInfo(upid, info), ZEL::PA::ERROR_NO_ERROR) << c.name;
        EXPECT_EQ(info.upid, upid);
        EXPECT_EQ(info.displayName, "Display");
        EXPECT_EQ(info.company, "Velmora");
        EXPECT_EQ(info.vendor, c.vendor) << c.name;
        EXPECT_EQ(info.website, "https://velmora.example");
        EXPECT_EQ(info.playerName, c.player) << c.name;
        EXPECT_EQ(engine.poweredByAsked, c.poweredByAsked) << c.name;
    }
    // Covers the failing vendor as well: falling back to the company is not worth a warning.
    EXPECT_TRUE(lines.warnings.empty());
}

TEST_F(EasyPALTest, ExpandBundle)
{
    const UPID single = add();
    // The product is already listed, so expanding it must not add it again; being no bundle, it
    // also logs nothing.
    std::vector<UPID> list{single};
    EXPECT_EQ(easy.expandBundle(single, list), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(list, std::vector<UPID>{single});
    EXPECT_TRUE(lines.debugs.empty());

    const UPID m1 = add(), m2 = add();
    engine.products[kPlayerA] = Product();
    Product bundle;
    bundle.bundle = true;
    // Four members go in. Taking out kPlayerA leaves m1, m2 and m1, the 3 of the log line; m2 is
    // already listed and m1 is added once, giving m2, m1.
    bundle.members = {m1, kPlayerA, m2, m1};
    engine.products[kBundle] = bundle;
    list = {m2};
    EXPECT_EQ(easy.expandBundle(kBundle, list), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(list, (std::vector<UPID>{m2, m1}));
    EXPECT_EQ(lines.debugs, (std::vector<std::string>{"Expanding bundle for upid " + kBundle.toString(), "  Removing players from bundle. Number of bundle members: 4", "  Removed players from bundle. Number of bundle members: 3"}));

    // a bundle that the table does not hold keeps its players
    const UPID other = add(bundle);
    // The same members under a random UPID: kPlayerA stays and just the second m1 is dropped.
    list.clear();
    EXPECT_EQ(easy.expandBundle(other, list), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(list, (std::vector<UPID>{m1, kPlayerA, m2}));
}

TEST_F(EasyPALTest, BundlePlayersTable)
{
    EXPECT_EQ(easy.getBundlePlayers(kBundle), (std::set<UPID>{kPlayerA, kPlayerB}));
    const auto& none = easy.getBundlePlayers(UPID::random());
    EXPECT_TRUE(none.empty());
    // A player's UPID is not a key of the table, so it gets the same shared empty set as a random
    // UPID.
    EXPECT_EQ(&none, &easy.getBundlePlayers(kPlayerA)); // the same object every time
}

TEST_F(EasyPALTest, RelevantProductsAppend)
{
    const UPID a = add(), b = add();
    pal.relevant = {a, b};
    std::vector<UPID> list;
    EXPECT_EQ(easy.getRelevantProducts(list), ZEL::PA::ERROR_NO_ERROR);
    // The second call adds the same products again; unlike expandBundle, this one keeps
    // duplicates.
    EXPECT_EQ(easy.getRelevantProducts(list), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(list, (std::vector<UPID>{a, b, a, b}));
}

TEST(EasyPALNotReady, FailuresAreLoggedWithTheirNames)
{
    TheRealPAL pal;
    Lines lines;
    EasyPAL easy(pal, lines);
    std::string folder = "unchanged";
    EXPECT_EQ(easy.getDownloadDir(folder), ZEL::PA::ERROR_NOT_INITIALIZED);
    EXPECT_EQ(folder, "unchanged");
    // exists turns the error into false without logging it, which is why the list below has no
    // entry for this call.
    EXPECT_FALSE(easy.exists(UPID::random()));
    EXPECT_EQ(easy.setProxySettings("proxy", 8080, false), ZEL::PA::ERROR_NOT_INITIALIZED);
    EXPECT_EQ(easy.addProduct(SNPID(10), "C:\\x"), ZEL::PA::ERROR_NOT_INITIALIZED);
    std::vector<UPID> products;
    EXPECT_EQ(easy.getRelevantProducts(products), ZEL::PA::ERROR_NOT_INITIALIZED);
    EXPECT_EQ(lines.warnings, (std::vector<std::string>{"PAL getDownloadDir error: ERROR_NOT_INITIALIZED", "PAL setProxySettings error: ERROR_NOT_INITIALIZED", "PAL addProduct error for snpid 00a: ERROR_NOT_INITIALIZED", "PAL getRelevantProducts error: ERROR_NOT_INITIALIZED"}));
}

// The development service's sample catalogue lets a user own every bundle and player of the table,
// so that the client can be tried with them.
TEST(BundlePlayersTable, EveryProductIsInTheSampleCatalogue)
{
    std::ifstream in(ORVANE_SAMPLE_CATALOGUE);
    const std::string catalogue((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as an empty text, so this also stops the test when the
    // catalogue is missing.
    ASSERT_FALSE(catalogue.empty());
    TheRealPAL pal;
    Lines lines;
    EasyPAL easy(pal, lines);
    // Has to be kept in step with EasyPAL's table: a bundle is checked here just if it is listed.
    const UPID bundles[] = {
        UPID::fromString("618db1b7-b3e2-4ec4-8dbb-7344e1a8c4e8"),
        UPID::fromString("8b4ed8bf-6746-44a5-b041-37c658ea36e1"),
        UPID::fromString("7a60d95a-27dc-4389-b3a4-1c23741b4592"),
        UPID::fromString("4ed9c64f-a9d8-483b-aa53-6c4dba315e9a"),
        UPID::fromString("32cc04af-2f21-4a3d-810e-4c356d258655"),
        UPID::fromString("71c2ac25-069e-4d35-aedf-0f8b9a3dea24"),
        UPID::fromString("19942b32-6b18-4e63-8bc6-62358fc88f72"),
        UPID::fromString("6d5e7a0c-f7c1-4920-b6be-baa7aa5ac917"),
    };
    std::set<UPID> players;
    for (const UPID& bundle : bundles) {
        const auto& contained = easy.getBundlePlayers(bundle);
        EXPECT_FALSE(contained.empty()) << bundle.toString();
        EXPECT_LE(contained.size(), 2u);
        players.insert(contained.begin(), contained.end());
        // A plain text search, so the catalogue must spell the UPID exactly as toString() does.
        EXPECT_NE(catalogue.find(bundle.toString()), std::string::npos) << bundle.toString();
    }
    // Bundles share players: eight bundles with one or two each come to three different ones.
    EXPECT_EQ(players.size(), 3u);
    for (const UPID& player : players)
        EXPECT_NE(catalogue.find(player.toString()), std::string::npos) << player.toString();
}
