// The update list through the engine and its API: the account service's answer read into the
// update database, the available downloads listed as handles and the handles' getters, against
// the plain filter over the products the engine scanned on a generated machine.
#include "EngineFixture.h"

#include "engine/HUpdateInfoImpl.h"

#include <CatalogueFiles.h>
#include <CatalogueInstallation.h>
#include <UpdateAnswer.h>

#include <productdb/infodb/ProductInfoDB.h>
#include <productdb/products/Product.h>
#include <productdb/products/ProductDB.h>
#include <productdb/updates/UDM2Parser.h>
#include <productdb/updates/UpdateDB.h>

#include <gp/Picture.h>
#include <oslayer/HostPath.h>
#include <support/PngWriter.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <future>
#include <thread>

using namespace ZEL::PX3;
using namespace ZEL::PA;
using engine_test::EngineTest;
using zel::commons::DownloadID;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// The static is built on first use and shared by the tests in this program, so fixed positions
// mean the same record everywhere: record 0 is an installed one, record 150 lies beyond the 80
// installed. Shrinking the catalogue to 150 records or fewer would break the tests that index it.
const productdb_fixtures::Catalogue& catalogue()
{
    static const auto generated = productdb_fixtures::generateCatalogue({20261229, 160});
    return generated;
}

// Built from catalogue() itself, so the plain filter and the engine judge updates against the same
// set of records. Generated once, which lets a test send the identical text twice.
const productdb_fixtures::UpdateAnswer& answer()
{
    static const auto generated = productdb_fixtures::generateUpdateAnswer(catalogue(), {20261229, 700});
    return generated;
}

// Reads the ids through the handles' public getter. A getter that fails is reported but still adds
// a default id, so the result keeps one entry per handle; ASSERT cannot be used here because the
// function returns a value.
std::vector<DownloadID> idsOf(const HUpdateInfoList& handles)
{
    std::vector<DownloadID> ids;
    for (const HUpdateInfo& handle : handles) {
        DownloadID id;
        EXPECT_EQ(handle.getId(id), ERROR_NO_ERROR);
        ids.push_back(id);
    }
    return ids;
}

// Turns the plain filter's result into the form that sorted(idsOf(...)) has. Sorting happens on
// UPIDs before the conversion, so comparing the two relies on DownloadID ordering like the UPID it
// was made from.
std::vector<DownloadID> sortedIds(std::vector<UPID> upids)
{
    std::sort(upids.begin(), upids.end());
    return std::vector<DownloadID>(upids.begin(), upids.end());
}

// Takes the order out of a comparison but keeps duplicates, so an update listed twice by the
// engine still shows as a difference.
std::vector<DownloadID> sorted(std::vector<DownloadID> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// One update object of the account service's form.
std::string artifact(const std::string& updateId, const std::string& upid, const std::string& title,
    const std::string& files, const std::string& date = "2019-3-5")
{
    // Plain concatenation without escaping: arguments must not contain quotes or backslashes. The
    // files argument is raw JSON, either empty or file() results joined by commas.
    return "{\"update_id\":\"" + updateId + "\",\"upid\":\"" + upid + "\",\"title\":\"" + title
        + "\",\"version\":\"1.2.3\",\"release_date\":\"" + date + "\",\"type\":\"new_product_type\",\"files\":[" + files
        + "]}";
}

std::string answerOf(const std::string& artifacts)
{
    // The argument goes into the array as it is, so "" gives an empty list and "42" gives an
    // element that is no object, which the bad-answer cases use.
    return "{\"response_body\":{\"artifacts\":[" + artifacts + "]}}";
}

std::string file(const std::string& name, const std::string& type = "zip_type", const std::string& url = "/m/a.meta4")
{
    // The size is always 1000, so an update that reports size 0 has had this file left out of its
    // sum.
    return "{\"url\":\"" + url + "\",\"filesize\":1000,\"type\":\"" + type + "\",\"target_dir\":\"install_dir\",\"target_file\":\""
        + name + "\"}";
}

// An engine on a machine with the catalogue: its info files in the engine's shared folder, the
// first 80 records installed, everything found by the engine's own complete scan.
class UpdateTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // BadAnswersAreRefusedOrSkippedAndKeepEarlierUpdates searches the engine's log for
        // messages; the level is set before the communicator is initialised.
        setUserDword("LogLevel", 1);
        ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
        Engine& engine = Engine::instance();
        ZEL::GP::Path infoFolder, database;
        ASSERT_TRUE(engine.getPath(2, infoFolder));
        ASSERT_TRUE(engine.getPath(7, database));
        // getPath(7) gives the folder; the installation database is the file pal.db in it, and its
        // full path is passed on below.
        database.setFileName("pal.db");
        productdb_fixtures::writeRecordFiles(catalogue(), infoFolder);
        productdb_fixtures::installCatalogue(catalogue(), 80, database.fullText, 70, 5);
        std::uint32_t id = 0;
        // Info files and installation must be on disk before this call. It waits for the scan's
        // end, so test bodies find the product databases filled and need no polling.
        ASSERT_EQ(engine.startCompleteScan(nullptr, id, true), ERROR_NO_ERROR);
    }

    // Looks the communicator up on each call instead of storing a reference, since a test may
    // deinitialise it and initialise another.
    static StaticCommunicator& api() { return *communicator(); }

    // What the engine's provider answers, as the plain filter's input.
    static productdb_fixtures::PlainInstallation installedPlain()
    {
        // Asks the engine about every catalogue record, so the plain filter later works on what
        // the scan found rather than on what was meant to be installed. A record whose query fails
        // counts as not installed and gets no entry.
        productdb_fixtures::PlainInstallation plain;
        Engine& engine = Engine::instance();
        for (const auto& generated : catalogue().records) {
            const UPID upid = UPID::fromString(generated.upid);
            Product* product = nullptr;
            if (engine.getInstalledProduct(upid, product, true) != ERROR_NO_ERROR)
                continue;
            // The entry is created before its targets are added, and each target keeps its own
            // version, because one product can be installed for several targets.
            auto& entry = plain[upid];
            entry.productType = product->record->Type;
            for (const auto& [target, installation] : product->targets)
                entry.targets.emplace_back(target, installation.version);
        }
        return plain;
    }

    static std::vector<productdb_fixtures::PlainUpdate> plainUpdates()
    {
        // Reads the raw list directly, so call it when no refresh is running in another thread.
        return productdb_fixtures::plainUpdatesOf(Engine::instance().updateDB()->rawList);
    }

    static HUpdateInfoList listed(std::int32_t type)
    {
        // Starts from an empty list on each call, because getAvailableDownloads appends to what it
        // is given.
        HUpdateInfoList handles;
        EXPECT_EQ(api().getAvailableDownloads(type, handles), ERROR_NO_ERROR);
        return handles;
    }

    // The file name is appended directly, so documents() must return a path ending in a separator.
    // The whole log is read anew on each call.
    std::vector<std::string> log() const { return logLines(documents() + "px3.log"); }
    static std::string documents()
    {
        ZEL::GP::Path folder;
        folder.documentsFolder(true, "Praxide");
        return folder.fullText;
    }
};

} // namespace

TEST_F(UpdateTest, ListsByTypeAndForSuppliedVersionsFollowThePlainFilter)
{
    // The engine and the plain filter start from the same raw list and the same installed
    // products, so a difference below lies in the selection itself.
    ASSERT_EQ(api().updateUpdateDB(answer().text), ERROR_NO_ERROR);
    const auto plain = plainUpdates();
    const auto installed = installedPlain();
    // Guards against an empty comparison: with nothing installed, both sides could agree without
    // the version checks being exercised.
    ASSERT_GT(installed.size(), 40u) << "the scan found the installed products";

    for (std::int32_t type : {0, 1, 2, 4, 6}) {
        SCOPED_TRACE(type);
        const HUpdateInfoList handles = listed(type);
        // The engine lists by title and the filter does not, so both sides are put in id order
        // before comparing.
        EXPECT_EQ(sorted(idsOf(handles)), sortedIds(productdb_fixtures::plainFilter(plain, installed, type)));
        // By title, as the client shows them.
        std::vector<std::string> titles;
        for (const HUpdateInfo& handle : handles) {
            std::string title;
            ASSERT_EQ(handle.getTitle(title), ERROR_NO_ERROR);
            titles.push_back(title);
        }
        // Equal titles may stand next to each other; only a descending pair fails.
        EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end()));
        // Only type 0 has to give a long list. The other types may select few updates or none, and
        // are held to the filter's result alone.
        if (type == 0) {
            EXPECT_GT(handles.size(), 20u);
        }
    }

    // A caller's list: every third record at a version of its own, and pairs that name no record.
    std::vector<std::pair<UPID, VersionNumber>> supplied;
    productdb_fixtures::PlainInstallation assumed;
    for (std::size_t i = 0; i < catalogue().records.size(); i += 3) {
        const UPID upid = UPID::fromString(catalogue().records[i].upid);
        const VersionNumber version = VersionNumber::fromString(i % 2 ? "1.0" : "2.40.0.3");
        supplied.emplace_back(upid, version);
        auto& entry = assumed[upid];
        // The caller supplies only UPID and version, so the type comes from the engine's info
        // database. The pointer is used unchecked because SetUp's scan has loaded the catalogue
        // records.
        entry.productType = Engine::instance().productInfoDB()->findProductInfo(upid)->Type;
        entry.targets.emplace_back(1, version);
    }
    // Deliberately not added to assumed: a pair that names no record must have no influence on the
    // list.
    supplied.emplace_back(UPID::random(), VersionNumber::fromString("1.0"));
    for (std::int32_t type : {0, 2}) {
        SCOPED_TRACE(type);
        // One empty handle stands in the list beforehand to show that the call appends.
        HUpdateInfoList handles{HUpdateInfo()};
        ASSERT_EQ(api().getAvailableDownloads(type, supplied, handles), ERROR_NO_ERROR);
        ASSERT_FALSE(handles.empty());
        EXPECT_FALSE(handles.front()) << "appended to what the caller had";
        // Must go before idsOf(), whose getId check would fail on an empty handle.
        handles.erase(handles.begin());
        EXPECT_EQ(sorted(idsOf(handles)), sortedIds(productdb_fixtures::plainFilter(plain, assumed, type)));
    }
    // Without any known product every update is judged against an empty machine.
    HUpdateInfoList none;
    // The list holds one unknown pair with a null version, and the expected result comes from a
    // filter over no products at all.
    ASSERT_EQ(api().getAvailableDownloads(0, {{UPID::random(), VersionNumber()}}, none), ERROR_NO_ERROR);
    EXPECT_EQ(sorted(idsOf(none)), sortedIds(productdb_fixtures::plainFilter(plain, {}, 0)));
}

TEST_F(UpdateTest, ARefreshAddsAndHandlesKeepAnswering)
{
    ASSERT_EQ(api().updateUpdateDB(answer().text), ERROR_NO_ERROR);
    // Kept in listing order and compared unsorted later, so a repeated refresh must preserve the
    // order as well as the set.
    const std::vector<DownloadID> first = idsOf(listed(0));
    ASSERT_FALSE(first.empty());
    // Copied by value, because the list it comes from is a temporary. It names the same update as
    // first.front().
    const HUpdateInfo kept = listed(0).front();
    std::string title;
    ASSERT_EQ(kept.getTitle(title), ERROR_NO_ERROR);

    // The same answer again leaves the lists as they were.
    ASSERT_EQ(api().updateUpdateDB(answer().text), ERROR_NO_ERROR);
    EXPECT_EQ(idsOf(listed(0)), first);
    // Another answer adds; the handle of the first still names its update.
    ASSERT_EQ(api().updateUpdateDB(answerOf(artifact("0f0e0d0c-0b0a-4908-8706-050403020100", catalogue().records[150].upid,
                  "Added later", file("late.zip")))),
        ERROR_NO_ERROR);
    std::string again;
    EXPECT_EQ(kept.getTitle(again), ERROR_NO_ERROR);
    EXPECT_EQ(again, title);
    // Reading the first answer twice counts its updates once, restricted artifacts are not in the
    // raw list, and the final 1 is "Added later".
    EXPECT_EQ(Engine::instance().updateDB()->rawList.size(), answer().artifacts - answer().restricted + 1);

    // An id never listed, an empty handle and a null id.
    std::string untouched = "untouched";
    // Two kinds of failure: a well-formed handle whose id the database does not know gives
    // ERROR_INVALID_ARGUMENT, while a null id or null communicator gives ERROR_INVALID_HNDL. The
    // output string stays as it was.
    EXPECT_EQ(HUpdateInfo::make(&api(), DownloadID::next()).getTitle(untouched), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(untouched, "untouched");
    EXPECT_EQ(HUpdateInfo().getTitle(untouched), ERROR_INVALID_HNDL);
    EXPECT_EQ(HUpdateInfo::make(&api(), DownloadID()).getTitle(untouched), ERROR_INVALID_HNDL);
    EXPECT_EQ(HUpdateInfo::make(nullptr, first.front()).getTitle(untouched), ERROR_INVALID_HNDL);

    // Every getter asks again, and a list comes back whole each time.
    std::vector<std::string> files{"old"}, twice{"old"};
    // Both lists start with "old". Since files must match the file sets below in number and order,
    // the handle's getter has to drop the old content, unlike Engine::updateGetFiles, which
    // appends.
    ASSERT_EQ(kept.getFiles(files), ERROR_NO_ERROR);
    ASSERT_EQ(kept.getFiles(twice), ERROR_NO_ERROR);
    EXPECT_EQ(files, twice);
    std::vector<DownloadFileSetInfo> sets;
    ASSERT_EQ(kept.getFileSetInfos(sets), ERROR_NO_ERROR);
    ASSERT_EQ(sets.size(), files.size());
    for (std::size_t i = 0; i < sets.size(); ++i)
        EXPECT_EQ(sets[i].targetFile, files[i]);
    UPID upid;
    ASSERT_EQ(kept.getUPID(upid), ERROR_NO_ERROR);
    std::vector<HProduct> products;
    // Asked by id through the API rather than through the handle; the first product must be the
    // one that getUPID chose.
    ASSERT_EQ(api().updateGetProducts(first.front(), products), ERROR_NO_ERROR);
    ASSERT_FALSE(products.empty());
    EXPECT_EQ(products.front().upid, upid);
}

TEST_F(UpdateTest, AHandleOfAGoneCommunicatorAnswersWithoutCallingIt)
{
    ASSERT_EQ(api().updateUpdateDB(answer().text), ERROR_NO_ERROR);
    // Taken while its communicator is alive; only the communicator's end makes it invalid.
    const HUpdateInfo handle = listed(0).front();
    ASSERT_EQ(deinitializeCommunicator(), ERROR_NO_ERROR);
    // A new communicator, possibly at the same address, is not the handle's.
    ASSERT_EQ(initializeCommunicator(), ERROR_NO_ERROR);
    std::string title;
    DownloadID id;
    // A handle that compared only addresses could take the new communicator for its own. getId
    // fails too, so the handle does not even give out its id any more.
    EXPECT_EQ(handle.getTitle(title), ERROR_INVALID_HNDL);
    EXPECT_EQ(handle.getId(id), ERROR_INVALID_HNDL);
}

TEST_F(UpdateTest, BadAnswersAreRefusedOrSkippedAndKeepEarlierUpdates)
{
    const std::string good = catalogue().records[0].upid;
    ASSERT_EQ(api().updateUpdateDB(answerOf(artifact("11111111-2222-4333-8444-555555555555", good, "Kept",
                  file("kept.zip")))),
        ERROR_NO_ERROR);
    // Taken after "Kept" is stored; each case below is measured against this count.
    const std::size_t before = Engine::instance().updateDB()->rawList.size();
    std::string deep;
    // Opening and closing brackets balance, so the text is well-formed and only its depth can be
    // the reason for refusal.
    for (int i = 0; i < 300; ++i)
        deep += "[";
    for (int i = 0; i < 300; ++i)
        deep += "]";
    const std::string invalidJson = "Invalid JSON format in Engine::updateUpdateDB";
    const std::string noEnvelope = "Invalid server response";
    const std::string unreadable = "Could not read Update Info from JSON server response";
    // Three outcomes are covered: text the parser refuses, JSON without the expected envelope, and
    // an unusable artifact, which is logged and skipped while the call succeeds. An empty line
    // means that the log is not checked.
    const struct {
        const char* what;
        std::string text;
        eError expected;
        std::string line;
        std::size_t added;
    } cases[] = {
        {"empty text", "", ERROR_INVALID_ARGUMENT, invalidJson, 0},
        {"trailing garbage", answerOf("") + "x", ERROR_INVALID_ARGUMENT, invalidJson, 0},
        {"UTF-8 signature", "\xEF\xBB\xBF" + answerOf(""), ERROR_INVALID_ARGUMENT, invalidJson, 0},
        {"\\u escape", "{\"a\":\"\\u0041\"}", ERROR_INVALID_ARGUMENT, invalidJson, 0},
        {"\\n escape", "{\"a\":\"\\n\"}", ERROR_INVALID_ARGUMENT, invalidJson, 0},
        {"300 nested arrays", "{\"a\":" + deep + "}", ERROR_INVALID_ARGUMENT, invalidJson, 0},
        {"no response_body", "{\"artifacts\":[]}", ERROR_INVALID_ARGUMENT, noEnvelope, 0},
        {"artifacts an object", "{\"response_body\":{\"artifacts\":{}}}", ERROR_INVALID_ARGUMENT, noEnvelope, 0},
        {"an artifact that is no object", answerOf("42"), ERROR_NO_ERROR, unreadable, 0},
        {"an artifact without title",
            answerOf("{\"update_id\":\"21111111-2222-4333-8444-555555555555\",\"upid\":\"" + good + "\"}"), ERROR_NO_ERROR,
            unreadable, 0},
        {"a downloader as the only file",
            answerOf(artifact("31111111-2222-4333-8444-555555555555", good, "Downloader only",
                file("get.exe", "downloader_type"))),
            ERROR_NO_ERROR, "", 1},
    };
    // Runs on over the cases, because an update added by one case stays in the database for those
    // after it.
    std::size_t added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases expect the same message, so only lines written after this point count;
        // otherwise a message from an earlier case would satisfy the check.
        const std::size_t linesBefore = log().size();
        EXPECT_EQ(api().updateUpdateDB(c.text), c.expected);
        added += c.added;
        EXPECT_EQ(Engine::instance().updateDB()->rawList.size(), before + added);
        const auto lines = log();
        if (!c.line.empty()) {
            // The minimum keeps the start within the vector if the log has become shorter. The
            // range is then empty, any_of gives false and the case fails.
            EXPECT_TRUE(std::any_of(lines.begin() + std::min(linesBefore, lines.size()), lines.end(),
                [&](const std::string& line) { return line.find(c.line) != std::string::npos; }));
        }
        std::string title;
        // Asked after every case, so a refused answer that cleared or replaced the database would
        // show at once.
        EXPECT_EQ(api().updateGetTitle(DownloadID(UPID::fromString("11111111-2222-4333-8444-555555555555")), title),
            ERROR_NO_ERROR);
        EXPECT_EQ(title, "Kept");
    }
    const DownloadID downloaderOnly(UPID::fromString("31111111-2222-4333-8444-555555555555"));
    std::vector<std::string> files;
    // Starts at 1 so that the expected 0 must have been written by the call. The downloader's 1000
    // bytes do not count, though its update is stored.
    std::uint64_t size = 1;
    EXPECT_EQ(api().updateGetFiles(downloaderOnly, files), ERROR_NO_ERROR);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(api().updateGetSize(downloaderOnly, size), ERROR_NO_ERROR);
    EXPECT_EQ(size, 0u);
}

TEST_F(UpdateTest, DatesMetalinksAndListsOfSingleUpdates)
{
    Engine& engine = Engine::instance();
    // Builds an update without going through the JSON parser, which allows dates and urls that the
    // tests want to set exactly. The id serves as the title.
    auto record = [](const char* id, std::vector<DownloadFileSetInfo> files, std::set<UPID> products) {
        UpdateInfo2 info;
        info.updateId = UPID::fromString(id);
        info.title = id;
        info.releaseDate = boost::gregorian::date(2019, 3, 5);
        info.products = std::move(products);
        info.files = std::move(files);
        return info;
    };
    // The two differ only in the last digit, so a sorts before b. The first update names them as
    // {b, a} to show that the order given does not matter.
    const UPID a = UPID::fromString("00000000-0000-4000-8000-00000000000a");
    const UPID b = UPID::fromString("00000000-0000-4000-8000-00000000000b");
    const DownloadFileSetInfo one{"/m/one.meta4", 1, 1, 10, "one.zip"};
    const DownloadFileSetInfo two{"/m/two.meta4", 1, 1, 20, "two.zip"};
    // The url holds bytes outside ASCII; its metalink query is expected to succeed with an empty
    // url.
    const DownloadFileSetInfo foreign{"/m/\xC3\xA9t\xC3\xA9.meta4", 1, 1, 30, "ete.zip"};
    UpdateInfo2 special = record("00000000-0000-4000-8000-000000000004", {one}, {a});
    // A special value without year, month or day; it is expected as "--" below.
    special.releaseDate = boost::gregorian::date(boost::date_time::pos_infin);
    {
        // Writing to the database directly needs the lock held exclusively. The block ends before
        // the first query, because the queries take the same lock.
        const SharedSpinLock::Guard hold(engine.updateLock, true, true);
        engine.updateDB()->addUpdateInfo(record("00000000-0000-4000-8000-000000000001", {one}, {b, a}));
        engine.updateDB()->addUpdateInfo(record("00000000-0000-4000-8000-000000000002", {one, two}, {a}));
        engine.updateDB()->addUpdateInfo(record("00000000-0000-4000-8000-000000000003", {foreign}, {a}));
        engine.updateDB()->addUpdateInfo(special);
    }
    auto id = [](const char* text) { return DownloadID(UPID::fromString(text)); };
    const DownloadID plain = id("00000000-0000-4000-8000-000000000001");

    std::string date;
    EXPECT_EQ(api().updateGetDate(plain, date), ERROR_NO_ERROR);
    EXPECT_EQ(date, "2019-03-05");
    EXPECT_EQ(api().updateGetDate(id("00000000-0000-4000-8000-000000000004"), date), ERROR_NO_ERROR);
    EXPECT_EQ(date, "--");

    // One file gives its url. Two files leave no single metalink, so the call fails and the
    // caller's "before" remains. The third row succeeds but overwrites "before" with an empty
    // string.
    const struct {
        const char* id;
        eError expected;
        std::string url;
    } metalinks[] = {
        {"00000000-0000-4000-8000-000000000001", ERROR_NO_ERROR, "/m/one.meta4"},
        {"00000000-0000-4000-8000-000000000002", ERROR_INVALID_ARGUMENT, "before"},
        {"00000000-0000-4000-8000-000000000003", ERROR_NO_ERROR, ""},
    };
    for (const auto& m : metalinks) {
        SCOPED_TRACE(m.id);
        std::string url = "before";
        EXPECT_EQ(api().updateGetMetalinkUrl(id(m.id), url), m.expected);
        EXPECT_EQ(url, m.url);
    }

    // Files append; file sets and products replace; the UPID is the smallest product.
    std::vector<std::string> files{"mine"};
    EXPECT_EQ(engine.updateGetFiles(plain, files, true), ERROR_NO_ERROR);
    EXPECT_EQ(files, (std::vector<std::string>{"mine", "one.zip"}));
    // Two entries beforehand and one expected afterwards: appending would give three.
    std::vector<DownloadFileSetInfo> sets{two, two};
    EXPECT_EQ(engine.updateGetFileSetInfos(plain, sets, true), ERROR_NO_ERROR);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].url, one.url);
    // Three entries beforehand, exactly {a, b} afterwards, in ascending order.
    std::vector<UPID> products{b, b, b};
    EXPECT_EQ(engine.updateGetProducts(plain, products), ERROR_NO_ERROR);
    EXPECT_EQ(products, (std::vector<UPID>{a, b}));
    UPID smallest;
    EXPECT_EQ(engine.updateGetUPID(plain, smallest, true), ERROR_NO_ERROR);
    EXPECT_EQ(smallest, a);
    ZEL::UIA::Picture icon;
    EXPECT_EQ(engine.updateGetIcon(plain, icon, true), ERROR_NO_ERROR) << "two products: no icon";
}

TEST_F(UpdateTest, TheIconOfAOneProductUpdateIsItsProductsIcon)
{
    Engine& engine = Engine::instance();
    // Record 0 is installed and names "icons\gen0.png", found below the engine's icons folder.
    gptest::PngImage image;
    // A width of 7 cannot be confused with the 2 by 2 picture that the rows below start from.
    image.width = 7;
    image.rows.assign(7 * 4, 0x80);
    const std::vector<std::uint8_t> png = gptest::writePng(image);
    ZEL::GP::Path icons;
    ASSERT_TRUE(engine.getPath(2, icons));
    // The first "icons" is the engine's own folder, the second belongs to the name in the record.
    // The Windows path is translated so that the standard file functions can write there.
    const std::string iconFile = zel::os::toHostPath(icons.getDirectory() + "icons\\icons\\gen0.png").value_or("");
    // An output stream does not create missing folders, so they must exist before the next line.
    std::filesystem::create_directories(std::filesystem::path(iconFile).parent_path());
    // The stream is a temporary: it is closed at the end of the statement, so the file is complete
    // before the icon is asked for.
    std::ofstream(iconFile, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    auto record = [](const char* id, std::set<UPID> products) {
        UpdateInfo2 info;
        info.updateId = UPID::fromString(id);
        info.title = id;
        info.products = std::move(products);
        return info;
    };
    {
        const SharedSpinLock::Guard hold(engine.updateLock, true, true);
        engine.updateDB()->addUpdateInfo(
            record("00000000-0000-4000-8000-0000000000c1", {UPID::fromString(catalogue().records[0].upid)}));
        engine.updateDB()->addUpdateInfo(record("00000000-0000-4000-8000-0000000000c2", {UPID::random()}));
    }
    const struct {
        const char* what;
        const char* id;
        eError expected;
        std::uint32_t width;
    } rows[] = {
        {"its one product's icon", "00000000-0000-4000-8000-0000000000c1", ERROR_NO_ERROR, 7},
        {"a product the engine does not know", "00000000-0000-4000-8000-0000000000c2", ERROR_PRODUCT_NOT_FOUND, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ZEL::UIA::Picture icon;
        // The starting size tells the results apart: width 7 means the icon was loaded, width 2
        // means a failed query left the caller's picture alone.
        ASSERT_TRUE(icon.resize(2, 2));
        EXPECT_EQ(api().updateGetIcon(DownloadID(UPID::fromString(row.id)), icon), row.expected);
        EXPECT_EQ(icon.width(), row.width);
    }
}

TEST_F(UpdateTest, AWriterMakesOnlyTheNonWaitingQueriesBusy)
{
    Engine& engine = Engine::instance();
    ASSERT_EQ(api().updateUpdateDB(answer().text), ERROR_NO_ERROR);
    // Fetched before the lock is taken, since listing needs the lock as well.
    const DownloadID id = idsOf(listed(0)).front();
    std::vector<UPID> products;
    std::string title;
    HUpdateInfoList handles;

    // This thread now holds the lock itself, so it may make only non-waiting calls until the
    // unlock; a waiting one would block forever.
    ASSERT_TRUE(engine.updateLock.lockExclusive(false));
    // This query has no wait argument and behaves like the ones called with false.
    EXPECT_EQ(engine.updateGetProducts(id, products), ERROR_ENGINE_BUSY);
    EXPECT_EQ(engine.updateGetTitle(id, title, false), ERROR_ENGINE_BUSY);
    std::vector<DownloadID> ids;
    EXPECT_EQ(engine.getAvailableDownloads(ZEL::PA::eDownloadType(0), ids, false), ERROR_ENGINE_BUSY);
    // The waiting queries answer once the writer is done.
    auto upid = std::async(std::launch::async, [&] {
        UPID out;
        return std::make_pair(engine.updateGetUPID(id, out, true), out);
    });
    // Still waiting after 50 ms shows that the query respects the writer.
    EXPECT_EQ(upid.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Must come before get(), which would otherwise wait for a query that waits for this thread.
    engine.updateLock.unlockExclusive();
    const auto [result, out] = upid.get();
    EXPECT_EQ(result, ERROR_NO_ERROR);
    EXPECT_FALSE(out.isNull());

    // Refreshes running all the while never make the UPID's nested product query busy.
    std::atomic<bool> stop{false};
    // Takes and frees the lock without pause, and yields while holding it, so that the queries
    // below often meet a writer.
    std::thread refresher([&] {
        while (!stop) {
            const SharedSpinLock::Guard hold(engine.updateLock, true, true);
            std::this_thread::yield();
        }
    });
    // updateGetUPID needs the update's products, and a product query answers busy when a writer
    // holds the lock. Many rounds give a refresh the chance to fall between the two steps.
    for (int i = 0; i < 300; ++i) {
        UPID each;
        ASSERT_EQ(engine.updateGetUPID(id, each, true), ERROR_NO_ERROR);
    }
    // The flag must be set before join(), or the refresher would never end.
    stop = true;
    refresher.join();
}

TEST_F(EngineTest, UpdateQueriesBeforeInitAndWithoutConnection)
{
    Engine& engine = Engine::instance();
    std::string text;
    // "{}" is valid JSON without the envelope, so this result shows that initialisation is checked
    // before the content.
    EXPECT_EQ(engine.updateUpdateDB("{}"), ERROR_NOT_INITIALIZED);
    EXPECT_EQ(engine.updateGetTitle(DownloadID::next(), text, true), ERROR_NOT_INITIALIZED);
    std::vector<DownloadID> ids;
    EXPECT_EQ(engine.getAvailableDownloads(ZEL::PA::eDownloadType(0), {}, ids), ERROR_NOT_INITIALIZED);
    StaticCommunicator unconnected;
    // One handle beforehand, still exactly one at the end: a refused call does not touch the
    // caller's list.
    HUpdateInfoList handles{HUpdateInfo()};
    EXPECT_EQ(unconnected.getAvailableDownloads(0, handles), ERROR_NOT_CONNECTED);
    EXPECT_EQ(unconnected.updateUpdateDB("{}"), ERROR_NOT_CONNECTED);
    EXPECT_EQ(handles.size(), 1u);
    // The communicator exists, so the handle counts as valid and passes on the communicator's own
    // error instead of ERROR_INVALID_HNDL.
    EXPECT_EQ(HUpdateInfo::make(&unconnected, DownloadID::next()).getTitle(text), ERROR_NOT_CONNECTED);
}
