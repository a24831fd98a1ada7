// Product pictures from real PNG files in the icons folders of the test's system root, from
// inline bytes, from container items and from a client asked through the engine's broadcast.
#include "productdb/products/ProductDB.h"

#include "support/InfoDbFixture.h"

#include <engine/EngineApi.h>
#include <engine/NotificationData.h>
#include <gp/Picture.h>
#include <support/ContainerWriter.h>
#include <support/PngWriter.h>
#include <support/StoragePaths.h>

#include <gtest/gtest.h>

#include <memory>

using namespace ZEL::PX3;
using productdb_test::RecordingInfoDB;
using productdb_test::Xml;
using zel::commons::UPID;

namespace {

class RecordingProductDB : public ProductDB {
public:
    using ProductDB::ProductDB;
    void log(const std::string& text, unsigned level) const override { lines.push_back({text, level}); }
    std::size_t count(const std::string& text, unsigned level) const
    {
        std::size_t n = 0;
        for (const auto& line : lines)
            n += line.first == text && line.second == level;
        return n;
    }
    mutable std::vector<std::pair<std::string, unsigned>> lines;
};

// A client of the engine that hears the need-image broadcasts and fills the picture when told to.
struct ImageClient : ZEL::PA::ClientBase {
    void onNotification(std::uint32_t kind, const ZEL::PA::NotificationData& data) override
    {
        auto* need = dynamic_cast<const ZEL::PA::NeedImageNotificationData*>(&data);
        if (kind != 7 || !need)
            return;
        asked.push_back(need->imageName);
        if (fillWidth != 0) {
            need->picture->resize(fillWidth, 1);
            const_cast<ZEL::PA::NeedImageNotificationData*>(need)->answered = true;
        }
    }
    void onOperationEvent(const ZEL::PA::tOperationStatus&, ZEL::PA::eError, const ZEL::PA::OperationData&) override {}
    std::vector<std::string> asked;
    std::uint32_t fillWidth = 0;
};

// A real PNG of the given width (one row), so pictures tell apart where they came from.
std::string png(std::uint32_t width)
{
    gptest::PngImage image;
    image.width = width;
    image.rows.assign(std::size_t(width) * 4, 0x80);
    const std::vector<std::uint8_t> bytes = gptest::writePng(image);
    return std::string(bytes.begin(), bytes.end());
}

std::string upidText(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-00000000000a", n);
    return text;
}

class ProductImages : public productdb_test::StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        infos = std::make_shared<RecordingInfoDB>();
        db = std::make_unique<RecordingProductDB>(infos, nullptr);
        ASSERT_EQ(Engine::instance().addClient(&client), ZEL::PA::ERROR_NO_ERROR);
        icons64 = productdb_test::enginePath(2).getDirectory() + "icons\\";
        icons32 = productdb_test::enginePath(3).getDirectory() + "icons\\";
    }
    void TearDown() override
    {
        Engine::instance().removeClient(&client);
        db.reset();
        StartedLibrary::TearDown();
    }

    // A stored product of the record's body; PoweredBy is set as a number.
    Product* product(int upid, const std::string& body, std::uint32_t poweredBy = 0)
    {
        Xml xml;
        ProductInfo* info = infos->pool().allocate();
        EXPECT_TRUE(info->readXml(xml.parse("<Product version='1'><UPID>" + upidText(upid) + "</UPID>" + body + "</Product>"))) << body;
        if (poweredBy != 0)
            info->PoweredBy = poweredBy;
        infos->addProductInfo(info, false);
        return db->createProductWithState(info, Product::Installed);
    }
    static std::uint32_t widthOf(const ProductDB::PictureRef& picture) { return picture ? picture->width() : 0; }

    std::shared_ptr<RecordingInfoDB> infos;
    std::unique_ptr<RecordingProductDB> db;
    ImageClient client;
    std::string icons64, icons32;
};

TEST_F(ProductImages, NamedIconsDecodeOncePerName)
{
    zel::test::putFile(icons64 + "synth.png", png(3));
    // The first picture of the process gets id 1; the name's extension becomes "png".
    EXPECT_EQ(db->loadImageFile("synth.bmp"), 1u);
    EXPECT_EQ(db->loadImageFile("synth.bmp"), 1u);
    ASSERT_NE(db->findCachedImage(1), nullptr);
    EXPECT_EQ(db->findCachedImage(1)->width(), 3u);

    // Once decoded, the name is answered from the map: a changed file is not read again.
    zel::test::putFile(icons64 + "synth.png", png(9));
    Product* synth = product(1, "<Name>Synth</Name><Type>utility</Type><Icon>synth.bmp</Icon>");
    const ProductDB::PictureRef picture = db->getProductImage(synth, 0);
    EXPECT_EQ(widthOf(picture), 3u);
    EXPECT_EQ(synth->getImageId(0), 1u);
    EXPECT_EQ(db->getProductImage(synth, 0), picture);
    EXPECT_TRUE(client.asked.empty());

    // A new database starts with an empty cache, the ids go on.
    db->clear();
    EXPECT_EQ(db->findCachedImage(1), nullptr);
    EXPECT_EQ(db->loadImageFile("synth.bmp"), 2u);
    EXPECT_EQ(db->findCachedImage(2)->width(), 9u);
}

TEST_F(ProductImages, TheSixtyFourBitFolderDecidesEvenWhenCorrupt)
{
    const struct {
        const char* name;
        const char* in64; // null: no file there
        bool corrupt64;
        const char* in32;
        std::uint32_t width; // 0: no picture from the folders
    } cases[] = {
        {"both", "both.png", false, "both.png", 4},
        {"only32", nullptr, false, "only32.png", 5},
        {"broken", "broken.png", true, "broken.png", 0},
        {"nowhere", nullptr, false, nullptr, 0},
    };
    for (const auto& c : cases) {
        if (c.in64)
            zel::test::putFile(icons64 + c.in64, c.corrupt64 ? std::string("not a png at all") : png(4));
        if (c.in32)
            zel::test::putFile(icons32 + c.in32, png(5));
        ZEL::UIA::Picture picture;
        const bool loaded = picture.loadFromIconFolders(std::string(c.name) + ".ico",
            {ZEL::GP::Path(icons64), ZEL::GP::Path(icons32)});
        EXPECT_EQ(loaded, c.width != 0) << c.name;
        if (c.width != 0) {
            EXPECT_EQ(picture.width(), c.width) << c.name;
        }
    }
    // Neither found nor filled by the client: both lines, no id, nothing remembered.
    EXPECT_EQ(db->loadImageFile("broken.ico"), 0u);
    EXPECT_EQ(db->count("Could not load image from file broken.ico", 6), 1u);
    EXPECT_EQ(db->count("Client could not load image broken.ico", 2), 1u);
    EXPECT_EQ(db->loadImageFile("broken.ico"), 0u);
    EXPECT_EQ(client.asked, (std::vector<std::string>{"broken.ico", "broken.ico"}));

    // A client that fills the picture gives it an id like a decoded file.
    client.fillWidth = 7;
    const std::uint32_t id = db->loadImageFile("nowhere.ico");
    EXPECT_NE(id, 0u);
    EXPECT_EQ(widthOf(db->findCachedImage(id)), 7u);
    EXPECT_EQ(db->loadImageFile("nowhere.ico"), id);
    EXPECT_EQ(client.asked.size(), 3u);
}

TEST_F(ProductImages, IconsInsideContainerFiles)
{
    zel::test::ContainerSpec spec;
    spec.name = "Icons";
    zel::test::ContainerSectionSpec section;
    section.items = {{"pad.png", 1, 0, png(6)}, {"junk.png", 2, 0, "junk"}};
    spec.sections = {section};
    zel::test::putFile(icons64 + "pack.zelcnt", zel::test::buildContainer(spec));
    const struct {
        const char* name;
        std::uint32_t width;
    } cases[] = {
        {"pack.zelcnt<pad.gif", 6},
        {"pack.zelcnt<junk", 0},
        {"pack.zelcnt<absent.png", 0},
        {"plain.zelcnt<pad.png", 0}, // no such container
    };
    for (const auto& c : cases) {
        const std::uint32_t id = db->loadImageFile(c.name);
        EXPECT_EQ(widthOf(db->findCachedImage(id)), c.width) << c.name;
    }
}

TEST_F(ProductImages, NamesThatLeaveTheIconsFolderAreRefused)
{
    // Each of these would reach a real PNG outside the icons folder.
    zel::test::putFile(productdb_test::enginePath(2).getDirectory() + "outside.png", png(2));
    zel::test::putFile("C:\\outside.png", png(2));
    client.fillWidth = 1; // a client would answer, but is never asked
    for (const char* name : {"..\\outside.png", "../outside.png", "sub\\..\\..\\outside.png", "C:\\outside.png",
             "C:outside.png", "\\outside.png", "/outside.png", "\\\\server\\share\\outside.png",
             "pack.zelcnt<..\\..\\outside.png", ""}) {
        EXPECT_EQ(db->loadImageFile(name), 0u) << name;
        EXPECT_EQ(db->count(std::string("Could not load image from file ") + name, 6), 1u) << name;
    }
    EXPECT_TRUE(client.asked.empty());
    // A name with dots that is no step up stays allowed.
    zel::test::putFile(icons64 + "v1..2.png", png(8));
    EXPECT_EQ(widthOf(db->findCachedImage(db->loadImageFile("v1..2.ico"))), 8u);
}

TEST_F(ProductImages, InlineBytes)
{
    std::vector<std::uint8_t> good;
    for (char c : png(5))
        good.push_back(std::uint8_t(c));
    std::vector<std::uint8_t> huge = good;
    gptest::patchSize(huge, 16384, 16384); // claims a gigabyte of pixels it does not carry
    std::vector<std::uint8_t> tooWide = good;
    gptest::patchSize(tooWide, 100000, 1);
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    const std::vector<std::uint8_t> text = {'G', 'I', 'F', '8', '9', 'a'};
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t width;
    } cases[] = {
        {"png", good, 5},
        {"huge", huge, 0},
        {"too wide", tooWide, 0},
        {"truncated", truncated, 0},
        {"no png", text, 0},
        {"empty", {}, 0},
    };
    std::size_t cached = 0;
    for (const auto& c : cases) {
        const std::uint32_t id = db->loadImageData(c.bytes);
        EXPECT_EQ(id != 0, c.width != 0) << c.what;
        EXPECT_EQ(widthOf(db->findCachedImage(id)), c.width) << c.what;
        cached += id != 0;
    }
    EXPECT_EQ(cached, 1u);
    // Inline pictures are not named: the same bytes decode again under a new id.
    const std::uint32_t first = db->loadImageData(good);
    EXPECT_NE(db->loadImageData(good), first);

    // Through a record: the product keeps the id and is answered from the cache.
    Product* inline_ = product(1, "<Name>Inline</Name><Type>utility</Type><Icon><Data>" + std::string("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNoaGj4DwAFhAKAjM1mJgAAAABJRU5ErkJggg==") + "</Data></Icon>");
    const ProductDB::PictureRef picture = db->getProductImage(inline_, 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 1u);
    const std::uint32_t id = inline_->getImageId(0);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(db->getProductImage(inline_, 0), picture);
    EXPECT_EQ(inline_->getImageId(0), id);
}

TEST_F(ProductImages, ContentFallsBackToItsPoweringApplication)
{
    zel::test::putFile(icons64 + "host-icon.png", png(11));
    zel::test::putFile(icons64 + "host-header.png", png(12));
    zel::test::putFile(icons64 + "host-logo.png", png(13));
    zel::test::putFile(icons64 + "new-host.png", png(14));
    // Two applications of family 4000: the one of family version 0 is the one asked for.
    const std::string app = "<Type>app</Type><BinName>h</BinName><FileExtension>h</FileExtension>";
    product(1, "<Name>Host Two</Name>" + app + "<AuthAppID>4000</AuthAppID>"
                                               "<ProductFamily><Name>Host</Name><Version>2</Version></ProductFamily><Icon>new-host.png</Icon>");
    product(2, "<Name>Host</Name>" + app + "<AuthAppID>4000</AuthAppID><ProductFamily><Name>Host</Name><Version>0</Version></ProductFamily>"
                                           "<Icon>host-icon.png</Icon><Header>host-header.png</Header><Logo>host-logo.png</Logo>");
    Product* library = product(3, "<Name>Lib</Name><InternalName>Lib Internal</InternalName><Type>content</Type><Icon>missing.png</Icon>", 4000);
    Product* orphan = product(4, "<Name>Orphan</Name><InternalName>Orphan Internal</InternalName><Type>content</Type>", 4001);
    Product* application = product(5, "<Name>Plain</Name>" + app + "<AuthAppID>4002</AuthAppID><Icon>missing.png</Icon>", 4000);
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->record->PoweredBy, 4000u);

    EXPECT_EQ(widthOf(db->getProductImage(library, 0)), 11u);
    EXPECT_EQ(widthOf(db->getProductImage(library, 1)), 12u);
    EXPECT_EQ(db->getProductImage(library, 2), nullptr) << "a logo has no fallback";
    const std::uint32_t iconId = library->getImageId(0);
    EXPECT_NE(iconId, 0u);
    EXPECT_EQ(library->getImageId(2), 0u);
    // Later requests go straight to the id: the missing own icon is not asked for again.
    const std::size_t asked = client.asked.size();
    EXPECT_EQ(widthOf(db->getProductImage(library, 0)), 11u);
    EXPECT_EQ(client.asked.size(), asked);

    EXPECT_EQ(db->getProductImage(orphan, 0), nullptr);
    EXPECT_EQ(db->count("Could not load icon (type 0) for Orphan Internal", 1), 1u);
    EXPECT_EQ(orphan->getImageId(0), 0u);
    EXPECT_EQ(db->getProductImage(orphan, 1), nullptr);
    EXPECT_EQ(db->count("Could not load icon (type 1) for Orphan Internal", 1), 1u);
    // Applications never fall back, whatever their family.
    EXPECT_EQ(db->getProductImage(application, 0), nullptr);
    EXPECT_EQ(db->getProductImage(nullptr, 0), nullptr);
}

} // namespace
