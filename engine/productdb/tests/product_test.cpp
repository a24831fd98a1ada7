// One installed product read from the real registry and real PE files of the test's system root.
#include "productdb/products/Product.h"

#include "support/InfoDbFixture.h"

#include <engine/SNPID.h>
#include <oslayer/HostPath.h>
#include <testsupport/PeWriter.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace ZEL::PX3;
using productdb_test::Xml;
using zel::commons::VersionNumber;

namespace {

using ProductScan = productdb_test::StartedLibrary;

VersionNumber v(const char* text) { return VersionNumber::fromString(text); }

// Registry places of the maker's product keys, as the installers write them.
enum Place : std::uint32_t {
    // These numbers go straight to openMakerRegistryKey() as its last argument. The checks that
    // read a key back pass 17, 81 and 11 for the same three places instead of 23, 87 and 15.
    System64 = 23,
    System32 = 87,
    User = 15
};

// An ASSERT that fails here returns from this helper only, so the calling test goes on with a
// half-filled key and fails again in its own checks. With an empty list the key is still opened,
// which gives a test a key with no values in it.
void setValues(Place place, const std::string& key, const std::vector<std::pair<std::string, std::string>>& values)
{
    ZEL::GP::RegistryKey registry;
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(registry, key, place));
    for (const auto& [name, value] : values)
        ASSERT_TRUE(registry.setString(name, value));
}

// The tests name files by Windows path and toHostPath() turns that into a place under the test's
// system root. A path it can't map becomes an empty one, and the message shows the Windows form so
// the bad row can be found.
void writeBinary(const std::string& windowsPath, zel::test::PeVersion version)
{
    ASSERT_TRUE(zel::test::writePeFile(zel::os::toHostPath(windowsPath).value_or(""), version)) << windowsPath;
}

struct Fixture {
    // The body must hold no UPID of its own because one is put in front of it, so products made
    // here share a UPID unless the test changes the record. The read is checked with EXPECT since
    // gtest's ASSERT returns from the function and can't be used in a constructor.
    explicit Fixture(const std::string& body)
    {
        record = std::make_unique<ProductInfo>();
        Xml xml;
        EXPECT_TRUE(record->readXml(xml.parse("<Product><UPID>11111111-2222-3333-4444-555555555555</UPID>" + body + "</Product>")));
        product = std::make_unique<Product>(record.get());
    }
    // The product is built on a raw pointer to this record, so the record is declared first:
    // members are destroyed in reverse order, and the product goes before what it points to.
    std::unique_ptr<ProductInfo> record;
    std::unique_ptr<Product> product;
};

TEST_F(ProductScan, TypesAndPlaces)
{
    // Each row pairs a record with the one place its key is filled in. An InstallDir that is
    // present but empty still counts, giving state 3 and the folder "/\". A utility with scan mode
    // "system" ignores the user's place, and a content product needs a folder: ContentVersion
    // alone leaves it at 0.
    const struct {
        const char* body;
        Place place;
        std::vector<std::pair<std::string, std::string>> values;
        std::int32_t state;
        // Expected folders end in a backslash although the registry values don't. For the content
        // row one SystemContentDir value has to fill both this folder and contentDir.
        const char* installDir1;
        const char* contentDir;
    } cases[] = {
        {"<Name>A</Name><Type>app</Type><RegKey>KA</RegKey><BinName>a</BinName>", System64, {{"InstallDir", "C:\\Apps\\A"}}, 3, "C:\\Apps\\A\\", ""},
        {"<Name>A</Name><Type>app</Type><RegKey>KA</RegKey><BinName>a</BinName>", System32, {{"InstallDir", ""}}, 3, "/\\", ""},
        {"<Name>U</Name><Type>utility</Type><RegKey>KU</RegKey><ScanMode>user</ScanMode>", User, {{"InstallDir", "C:\\U"}}, 3, "C:\\U\\", ""},
        {"<Name>U</Name><Type>utility</Type><RegKey>KU</RegKey><ScanMode>system</ScanMode>", User, {{"InstallDir", "C:\\U"}}, 0, "", ""},
        {"<Name>C</Name><Type>content</Type><RegKey>KC</RegKey>", System64, {{"SystemContentDir", "D:\\Lib"}}, 3, "D:\\Lib\\", "D:\\Lib\\"},
        {"<Name>C</Name><Type>content</Type><RegKey>KC</RegKey>", System64, {{"ContentVersion", "2"}}, 0, "", ""},
        {"<Name>X</Name><RegKey>KX</RegKey>", System64, {{"Other", "x"}}, 3, "", ""}, // undefined: accepted
        {"<Name>E</Name><Type>app</Type><HostMode>engine</HostMode><RegKey>KE</RegKey>", System64, {{"Other", "x"}}, 1, "", ""},
        {"<Name>B</Name><Type>bundle</Type><RegKey>KB</RegKey><Members><Member>001</Member></Members>", System64, {{"Other", "x"}}, 2, "", ""},
        {"<Name>D</Name><Type>driver</Type><RegKey>KD</RegKey>", System64, {{"InstallDir", "C:\\D"}}, 3, "C:\\D\\", ""},
        {"<Name>N</Name><Type>app</Type><RegKey>KN</RegKey>", System64, {}, 0, "", ""}, // the key exists with nothing in it
    };
    int row = 0;
    for (const auto& c : cases) {
        // Each row has a registry key of its own.
        std::string body = c.body;
        const std::string key = "Row" + std::to_string(row++);
        // The 8 is the length of "<RegKey>". For "<RegKey>KA</RegKey>" the tags lie 10 apart, so
        // 10 - 8 = 2 characters, "KA", give way to "Row0". Each row needs a RegKey element for
        // this to work. Without a key of its own, a row would also see the values of earlier rows.
        body.replace(body.find("<RegKey>") + 8, body.find("</RegKey>") - body.find("<RegKey>") - 8, key);
        setValues(c.place, key, c.values);
        Fixture f(body);
        f.product->scanProductInstallation();
        EXPECT_EQ(f.product->installState, c.state) << c.body;
        EXPECT_EQ(f.product->getInstallDir(1), c.installDir1) << c.body;
        EXPECT_EQ(f.product->contentDir, c.contentDir) << c.body;
    }
    // No setValues() call made this key, so the scan meets a key that can't be opened. The last
    // row above covers the other case, a key that opens but is empty; both end in state 0.
    Fixture missing("<Name>M</Name><Type>app</Type><RegKey>NoSuchKey</RegKey>");
    missing.product->scanProductInstallation();
    EXPECT_EQ(missing.product->installState, 0);
}

TEST_F(ProductScan, VersionsOfPluginTargets)
{
    ZEL::GP::Path common;
    ASSERT_TRUE(common.commonProgramFiles(false));
    // Targets 2 and 4 get their folders from these two values, InstallVSTDir and InstallVST64Dir.
    // Target 64 has no value here and is found in its default place below the common program
    // files.
    setValues(System64, "Plug", {{"InstallVSTDir", "C:\\VST"}, {"InstallVST64Dir", "C:\\VST64"}});
    setValues(System32, "Plug", {{"InstallRTASDir", "C:\\RTAS32"}}); // the default already took target 8
    writeBinary("C:\\VST64\\plug.dll", {4, 1, 0, 3});
    // This plug-in is a folder named like the file inside it, so the scan has to go down through
    // Contents\x64 to reach the binary that carries the version.
    writeBinary(common.getDirectory() + "Avid\\Audio\\Plug-Ins\\plug.aaxplugin\\Contents\\x64\\plug.aaxplugin", {4, 2, 0, 1});
    writeBinary("C:\\VST\\Bin\\plug.dll", {1, 0, 0, 0}); // found in "Bin"
    Fixture f("<Name>P</Name><Type>plugin</Type><RegKey>Plug</RegKey><BinName>plug</BinName>");
    f.product->scanProductInstallation();
    EXPECT_EQ(f.product->installState, 3);
    EXPECT_EQ(f.product->getInstalledVersion(4).toString(4), "4.1.0.3");
    EXPECT_EQ(f.product->getInstalledVersion(64).toString(4), "4.2.0.1");
    EXPECT_EQ(f.product->getInstalledVersion(2).toString(4), "1.0.0.0");
    EXPECT_EQ(f.product->getInstalledVersion(4096).toString(4), "4.2.0.1");
    // The RTAS folder in the 32-bit key must not show up here: a default folder fills target 8
    // before that value is looked at. Changing the order of the two sources would give
    // "C:\RTAS32\".
    EXPECT_EQ(f.product->getInstallDir(8), common.getDirectory() + "Digidesign\\DAE\\Plug-Ins\\");
    // No binary was written for target 16, so its version stays null while the product as a whole
    // is still installed.
    EXPECT_TRUE(f.product->getInstalledVersion(16).isNull());

    // Moving target 8 is kept in memory but has no registry value.
    EXPECT_EQ(f.product->setInstallDir(8, "C:\\Elsewhere", false), ZEL::PA::ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(f.product->getInstallDir(8), "C:\\Elsewhere\\");
    // Target 4 does have a registry value, so this move succeeds and is written through, unlike
    // the one for target 8 just before.
    EXPECT_EQ(f.product->setInstallDir(4, "C:\\NewVST64", false), ZEL::PA::ERROR_NO_ERROR);
    ZEL::GP::RegistryKey check;
    // The key is opened again to look at what reached the registry, since getInstallDir() would
    // answer from the product's memory, as it did for target 8.
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(check, "Plug", 17));
    std::string folder;
    EXPECT_TRUE(check.readString("InstallVST64Dir", folder));
    // The folder was passed without a trailing backslash; the stored text has one, the same form
    // getInstallDir() returns.
    EXPECT_EQ(folder, "C:\\NewVST64\\");
}

TEST_F(ProductScan, BinariesOfApplicationsAndTheirDXiFolder)
{
    // One key serves two records in this test, first a plug-in and then an application, so the
    // type alone decides which of the two binaries is found.
    setValues(System64, "App", {{"InstallDir", "C:\\Apps\\App"}});
    writeBinary("C:\\Apps\\App\\Bin\\app.exe", {7, 0, 1, 2});
    writeBinary("C:\\Apps\\App\\DXi\\app.dll", {7, 5, 0, 0});
    Fixture f("<Name>A</Name><Type>plugin</Type><RegKey>App</RegKey><BinName>app</BinName>");
    f.product->scanProductInstallation();
    EXPECT_EQ(f.product->getInstallDir(128), "C:\\Apps\\App\\"); // target 1's folder
    EXPECT_TRUE(f.product->getBinaryVersion(128));
    EXPECT_EQ(f.product->getInstalledVersion(128).toString(4), "7.5.0.0");

    Fixture app("<Name>A</Name><Type>app</Type><RegKey>App</RegKey><BinName>app</BinName>");
    app.product->scanProductInstallation();
    EXPECT_EQ(app.product->getInstalledVersion(1).toString(4), "7.0.1.2"); // found in "Bin"
    writeBinary("C:\\Apps\\Broken\\tool.exe", {1, 0, 0, 0});
    ZEL::GP::RegistryKey key;
    setValues(System64, "Broken", {{"InstallDir", "C:\\Apps\\Broken"}});
    {
        // Opening the stream truncates the PE file just written, leaving text under the name of a
        // binary. The block around it closes the stream, so the text is on disk before the scan
        // reads the file.
        std::ofstream text(zel::os::toHostPath("C:\\Apps\\Broken\\tool.exe").value_or(""));
        text << "not a binary";
    }
    Fixture broken("<Name>T</Name><Type>utility</Type><RegKey>Broken</RegKey><BinName>tool</BinName>");
    broken.product->scanProductInstallation();
    EXPECT_EQ(broken.product->installState, 3); // a missing version never changes the state
    EXPECT_TRUE(broken.product->getInstalledVersion(1).isNull());
}

TEST_F(ProductScan, ContentVersionsAndAnswers)
{
    // The two views disagree on the version on purpose: 1.2.0 here and 1.10.0 in the 32-bit key.
    // The scan must end with 1.10.0, which is higher by number (10 against 2) though it would sort
    // lower as text.
    setValues(System64, "Lib", {{"ContentDir", "C:\\Lib"}, {"ContentVersion", "1.2.0"}});
    setValues(System32, "Lib", {{"ContentVersion", "1.10.0"}});
    Fixture f("<Name>L</Name><Type>content</Type><RegKey>Lib</RegKey>");
    f.product->scanProductInstallation();
    EXPECT_EQ(f.product->contentVersion.toString(3), "1.10.0");
    EXPECT_EQ(f.product->getInstalledVersion(4096).toString(3), "1.10.0");
    // Asking a content product for plug-in target 2 gives no version, yet the folder for the same
    // target is the content folder.
    EXPECT_TRUE(f.product->getInstalledVersion(2).isNull());
    EXPECT_EQ(f.product->getInstallDir(2), "C:\\Lib\\");
    // getContentDir() returns UTF-16 text, while the contentDir field and getInstallDir() use
    // narrow strings, hence the u prefix.
    EXPECT_EQ(f.product->getContentDir(), u"C:\\Lib\\");

    setValues(System64, "Bare", {{"ContentDir", "C:\\Bare"}});
    Fixture bare("<Name>B</Name><Type>content</Type><RegKey>Bare</RegKey>");
    bare.product->scanProductInstallation();
    EXPECT_EQ(bare.product->getInstalledVersion(1).toString(4), "1.0.0.0");
}

TEST_F(ProductScan, RegistryWrites)
{
    Fixture content("<Name>C</Name><Type>content</Type><RegKey>Reg</RegKey><SNPID>315</SNPID>"
                    "<ProductSpecific><Color>red</Color><Size type='Number'>7</Size></ProductSpecific>");
    // Nothing has filled this key and no scan has run: registering writes the registry values and
    // also sets the product's state in memory.
    ASSERT_EQ(content.product->registerContentLibrary("C:\\Libs\\C", v("2.3.4.5")), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(content.product->installState, 3);
    ZEL::GP::RegistryKey key;
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "Reg", 17));
    std::string text;
    std::uint32_t number = 0;
    EXPECT_TRUE(key.readString("ContentDir", text));
    EXPECT_EQ(text, "C:\\Libs\\C\\");
    EXPECT_TRUE(key.readString("ContentVersion", text));
    EXPECT_EQ(text, "2.3.4");
    EXPECT_TRUE(key.readString("Color", text));
    // Product-specific entries are written with the type they declare: "Size" is marked as a
    // Number and becomes a DWORD, while "Color" has no type and becomes a string.
    EXPECT_TRUE(key.readDword("Size", number));
    EXPECT_EQ(number, 7u);
    EXPECT_TRUE(content.product->getProductSpecificNumber("Size", number));
    // Product number "315" keeps its folder under "SystemContentDir".
    EXPECT_EQ(content.product->setContentDir("C:\\Moved", false), ZEL::PA::ERROR_NO_ERROR);
    // Registering wrote "ContentDir" above, but a later move of the same product goes to this
    // other value. Both are read through the handle opened before the move.
    EXPECT_TRUE(key.readString("SystemContentDir", text));
    EXPECT_EQ(text, "C:\\Moved\\");

    Fixture app("<Name>A</Name><Type>app</Type><RegKey>RegApp</RegKey>");
    // Only the type differs from the record above in what matters here: an application is refused
    // as an invalid request.
    EXPECT_EQ(app.product->registerContentLibrary("C:\\X", v("1")), ZEL::PA::ERROR_INVALID_REQUEST);

    // With the 32-bit key open, a moved folder is written to both views.
    setValues(System64, "Both", {{"InstallDir", "C:\\Old"}});
    setValues(System32, "Both", {{"InstallDir", "C:\\Old"}});
    Fixture both("<Name>B</Name><Type>utility</Type><RegKey>Both</RegKey>");
    // The scan has to come before the move, because it is what finds and opens the 32-bit key that
    // setInstallDir() then writes to as well.
    both.product->scanProductInstallation();
    ASSERT_EQ(both.product->setInstallDir(1, "C:\\New", false), ZEL::PA::ERROR_NO_ERROR);
    for (std::uint32_t view : {17u, 81u}) {
        ZEL::GP::RegistryKey written;
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(written, "Both", view));
        EXPECT_TRUE(written.readString("InstallDir", text));
        EXPECT_EQ(text, "C:\\New\\") << view;
    }

    // A product of the user's hive found only there keeps its moved folders there; one that is
    // also in the machine's hive is written there, where the scan reads first.
    const struct {
        const char* key;
        bool alsoSystem;
    } hives[] = {{"UserOnly", false}, {"UserAndSystem", true}};
    for (const auto& hive : hives) {
        // Both folders start out with old values, so a move that writes nothing, or writes to the
        // other hive, is seen as "Old" text below.
        setValues(User, hive.key, {{"InstallDir", "C:\\Old"}, {"ContentDir", "C:\\OldContent"}});
        if (hive.alsoSystem)
            setValues(System64, hive.key, {{"InstallDir", "C:\\Old"}});
        Fixture user(std::string("<Name>U</Name><Type>utility</Type><ScanMode>user</ScanMode><RegKey>") + hive.key + "</RegKey>");
        user.product->scanProductInstallation();
        ASSERT_EQ(user.product->installState, 3) << hive.key;
        EXPECT_EQ(user.product->setInstallDir(1, "C:\\New", false), ZEL::PA::ERROR_NO_ERROR) << hive.key;
        EXPECT_EQ(user.product->setContentDir("C:\\NewContent", false), ZEL::PA::ERROR_NO_ERROR) << hive.key;
        ZEL::GP::RegistryKey written;
        // The machine's key is checked when there is one, and the user's otherwise. These are the
        // places where the next scan looks first.
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(written, hive.key, hive.alsoSystem ? 17u : 11u)) << hive.key;
        EXPECT_TRUE(written.readString("InstallDir", text));
        EXPECT_EQ(text, "C:\\New\\") << hive.key;
        EXPECT_TRUE(written.readString("ContentDir", text));
        EXPECT_EQ(text, "C:\\NewContent\\") << hive.key;
        // A new record and product read the key from scratch. For "UserAndSystem" a move written
        // only to the user's hive would fail here, because the scan would still find "C:\Old" in
        // the machine's.
        Fixture rescanned(std::string("<Name>U</Name><Type>utility</Type><ScanMode>user</ScanMode><RegKey>") + hive.key + "</RegKey>");
        rescanned.product->scanProductInstallation();
        EXPECT_EQ(rescanned.product->getInstallDir(1), "C:\\New\\") << hive.key;
    }

    // A value of the wrong type counts as absent.
    {
        ZEL::GP::RegistryKey wrong;
        ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(wrong, "Wrong", System64));
        ASSERT_TRUE(wrong.setDword("InstallDir", 5));
    }
    Fixture wrongType("<Name>W</Name><Type>utility</Type><RegKey>Wrong</RegKey>");
    wrongType.product->scanProductInstallation();
    EXPECT_EQ(wrongType.product->getInstallDir(1), "");
    // The key exists and has a value in it, but with InstallDir counted as absent the utility has
    // nothing to show that it is installed.
    EXPECT_EQ(wrongType.product->installState, 0);
}

TEST_F(ProductScan, ShopLinksNamesAndRelations)
{
    // The rows go from the strongest source to none. A relative shop link is added to the maker's
    // site, and a full one is kept; both are lowercased. Next come the family name plus "pricing"
    // and the maker's product page. Another company's website is cut down to scheme and host, and
    // without one the link is empty.
    const struct {
        const char* body;
        const char* link;
    } cases[] = {
        {"<ShopLink>Products/X</ShopLink><Company>Other</Company>", "https://www.velmora.com/products/x"},
        {"<ShopLink>https://Shop.Example/Y</ShopLink>", "https://shop.example/y"},
        {"<ProductFamily><Name>Keys</Name><Version>1</Version></ProductFamily>", "https://www.velmora.com/keyspricing"},
        {"<Company>Velmora</Company>", "https://www.velmora.com/products"},
        {"<Company>Other</Company><Website>https://Other.Example/path/x</Website>", "https://other.example"},
        {"<Company>Other</Company>", ""},
    };
    for (const auto& c : cases) {
        Fixture f(std::string("<Name>N</Name><Type>content</Type>") + c.body);
        EXPECT_EQ(f.product->getShopLink(), c.link) << c.body;
    }

    Fixture named("<Name>N</Name><InternalName>I</InternalName><Type>content</Type><SNPID>001</SNPID>"
                  "<Flavour><Name>F</Name><SNPID>002</SNPID><Value>5</Value></Flavour>"
                  "<Relevance><Application maxVersion='3'>5</Application><Application nativeContent='true'>7</Application></Relevance>");
    EXPECT_EQ(named.product->namingKind(), 2);
    EXPECT_EQ(named.product->getDisplayName(), "N");
    named.product->useInternalName = true;
    EXPECT_EQ(named.product->getDisplayName(), "I");
    EXPECT_EQ(named.product->getFlavourName(2), "F");
    // Number 1 is the product's own, so its own name comes back; number 2 belongs to the flavour
    // and gives "F". Neither answer changes with useInternalName, which is still set.
    EXPECT_EQ(named.product->getFlavourName(1), "N");
    EXPECT_TRUE(named.product->isUpgradeable());
    EXPECT_TRUE(named.product->isRelevantFor(5, v("2")));
    // Family 5 is declared up to version 3, so 2 is inside and 4 is outside. Family 7 below has no
    // bounds and accepts 9.
    EXPECT_FALSE(named.product->isRelevantFor(5, v("4")));
    EXPECT_TRUE(named.product->hasNativeContent(7, v("9")));
    EXPECT_FALSE(named.product->hasNativeContentForVersionsFrom(5, v("4")));
    std::vector<std::uint32_t> families;
    EXPECT_TRUE(named.product->relevanceFamilies(families));
    EXPECT_EQ(families, (std::vector<std::uint32_t>{5, 7}));

    Fixture manager("<Name>M</Name><Type>app</Type>");
    // The UPID is changed after the product was built, which works because the product was given a
    // pointer to this record. The record declares no relevance, yet with this UPID the answer for
    // family 11 turns true once the state is 3.
    manager.record->UPID = family11ProductUpid();
    EXPECT_FALSE(manager.product->isRelevantFor(11, v("1")));
    manager.product->installState = 3;
    EXPECT_TRUE(manager.product->isRelevantFor(11, v("1")));

    Fixture first("<Name>B1</Name><Type>bundle</Type><Members><Member>001</Member></Members>");
    Fixture second("<Name>B2</Name><Type>bundle</Type><Members><Member>001</Member></Members>");
    Fixture member("<Name>Mem</Name><Type>content</Type>");
    // Adding a first member settles the open question: the bundle goes to 3 and the member to 4,
    // with no scan of either.
    first.product->installState = Product::MaybeBundle;
    first.product->addMember(member.product.get());
    EXPECT_EQ(first.product->installState, 3);
    EXPECT_EQ(member.product->installState, 4);
    // A member has one parent at a time. Adding it to the second bundle must also take it out of
    // the first one's set, or both would list it.
    second.product->addMember(member.product.get());
    EXPECT_TRUE(first.product->members.empty());
    EXPECT_EQ(second.product->members.count(member.product.get()), 1u);
    EXPECT_EQ(member.product->bundleParent, second.product.get());

    member.product->addSupersededProduct(named.product.get());
    // A null product is accepted and ignored, so callers needn't check first. Adding only records
    // the relation; hideSupersededProducts() is the call that should set the flag on the other
    // product.
    member.product->addSupersededProduct(nullptr);
    member.product->hideSupersededProducts();
    EXPECT_TRUE(named.product->superseded);
}

} // namespace
