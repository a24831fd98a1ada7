// The update database over a generated answer of the account service: the reader takes every
// artifact meant for this system, and the filter keeps exactly what the plain filter keeps, for
// the installed products and for products a caller lists.
#include "CatalogueInstallation.h"
#include "UpdateAnswer.h"

#include "support/InfoDbFixture.h"

#include "productdb/products/ProductDB.h"
#include "productdb/statedb/EngineDB.h"
#include "productdb/updates/UDM2Parser.h"

#include <engine/JSON.h>

#include <gtest/gtest.h>

#include <memory>

using namespace ZEL::PX3;
using namespace productdb_fixtures;

namespace {

// Parses an answer and collects the objects of its artifacts array. A missing level gives an empty
// list instead of a failure, so callers notice a malformed answer by the counts they check
// afterwards. The shared pointers stay in use after the parsed root has been freed at the end of
// this function.
std::vector<std::shared_ptr<JSON::Object>> artifactsOf(const std::string& text)
{
    JSON::ObjectBase* root = nullptr;
    EXPECT_TRUE(JSON::parseText(root, text));
    // The parser hands out a raw pointer; taking it over here frees the tree on the early return
    // as well.
    std::unique_ptr<JSON::ObjectBase> owner(root);
    std::vector<std::shared_ptr<JSON::Object>> artifacts;
    auto* top = dynamic_cast<JSON::Object*>(root);
    std::shared_ptr<JSON::Object> body;
    std::shared_ptr<JSON::Array> array;
    // The order of the tests matters: body is dereferenced after getObject has reported success,
    // and a root that is null or not an object stops at the first test.
    if (!top || !top->getObject("response_body", body) || !body->getArray("artifacts", array))
        return artifacts;
    for (std::size_t i = 0; i < array->size(); ++i) {
        std::shared_ptr<JSON::Object> artifact;
        if (array->getObject(i, artifact))
            artifacts.push_back(artifact);
    }
    return artifacts;
}

} // namespace

TEST(UpdateCatalogue, FilterAgreesWithThePlainFilterOnTheGeneratedAnswer)
{
    const Catalogue catalogue = generateCatalogue(GeneratorOptions{});
    const UpdateAnswer answer = generateUpdateAnswer(catalogue, UpdateAnswerOptions{});
    ASSERT_EQ(answer.artifacts, 10000u);
    EXPECT_GT(answer.downloaderFiles, 0u);
    // With no restricted artifacts, the subtraction in the rawList check below would prove
    // nothing.
    EXPECT_GT(answer.restricted, 0u);

    const AnswerProducts installed(catalogue, firstIndexes(2000));
    UpdateDB db(installed.provider());
    std::size_t read = 0;
    for (const auto& artifact : artifactsOf(answer.text)) {
        const std::optional<UpdateInfo2> info = readUpdateInfo(*artifact, {});
        // This has to be an ASSERT, because the next line dereferences the value.
        ASSERT_TRUE(info.has_value());
        db.addUpdateInfo(*info);
        ++read;
    }
    EXPECT_EQ(read, answer.artifacts);
    // Restricted artifacts are read like the others and counted in read; they drop out in
    // addUpdateInfo.
    EXPECT_EQ(db.rawList.size(), answer.artifacts - answer.restricted) << "other platforms and Windows ranges are left out";
    db.postProcessUpdateList();
    // Some updates must stay and some must go, or the comparisons below could pass with a filter
    // that does nothing.
    EXPECT_GT(db.availableList.size(), 0u);
    EXPECT_LT(db.availableList.size(), db.rawList.size());

    // Built from rawList and not from the answer, so both filters start from the same records,
    // after the platform restrictions have been applied.
    const std::vector<PlainUpdate> plain = plainUpdatesOf(db.rawList);
    for (std::int32_t type : {0, 1, 2, 4, 5, 6}) {
        SCOPED_TRACE(type);
        std::vector<zel::commons::UPID> ids;
        db.getAvailableDownloads(ZEL::PA::eDownloadType(type), ids);
        std::vector<zel::commons::UPID> expected = plainFilter(plain, installed.plain(), type);
        // The database returns ids in title order, so both sides are sorted and the comparison is
        // about membership alone.
        std::sort(ids.begin(), ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
    }

    // Three lists a caller might hand in: a few products, every third one, none.
    std::vector<std::size_t> everyThird;
    // Indexes 0, 3, 6 up to 2397, which makes 800 products.
    for (std::size_t i = 0; i < 2400; i += 3)
        everyThird.push_back(i);
    for (const std::vector<std::size_t>& indexes : {firstIndexes(300), everyThird, std::vector<std::size_t>{}}) {
        SCOPED_TRACE(indexes.size());
        const AnswerProducts caller(catalogue, indexes);
        for (std::int32_t type : {0, 2, 4}) {
            std::vector<zel::commons::UPID> ids;
            // With a provider, the call judges the raw list against the caller's products instead
            // of reading the available list that postProcessUpdateList left behind.
            db.getAvailableDownloads(ZEL::PA::eDownloadType(type), ids, caller.provider());
            std::vector<zel::commons::UPID> expected = plainFilter(plain, caller.plain(), type);
            std::sort(ids.begin(), ids.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(ids, expected);
        }
    }
}

// Products found on the machine by the product database's scan (registry values and binaries in
// the test's system root), handed out as the engine's provider does: the stored product when it
// is installed.
using UpdateScan = productdb_test::StartedLibrary;

TEST_F(UpdateScan, UpdatesJudgedAgainstScannedProducts)
{
    const Catalogue catalogue = generateCatalogue({20261227, 100});
    // The database path given here must be the one EngineDB opens below.
    const auto facts = installCatalogue(catalogue, 70, "C:\\Data\\pal.db", 0, 0);
    auto infos = std::make_shared<productdb_test::RecordingInfoDB>();
    for (const GeneratedRecord& generated : catalogue.records) {
        productdb_test::Xml xml;
        ProductInfo* info = infos->pool().allocate();
        ASSERT_TRUE(info->readXml(xml.parse(generated.xml)));
        infos->addProductInfo(info, false);
    }
    ProductDB scanned(infos, std::make_shared<EngineDB>("C:\\Data\\pal.db"));
    scanned.scanInstalledProducts(nullptr);
    const InstalledProductsProvider provider = installedProductsOf(scanned);
    // Taken after the scan, since it has to reflect what the scan found; the size check that
    // follows depends on that.
    const PlainInstallation plainInstalled = plainInstallationOf(scanned);
    // The scan may miss up to a tenth of the installed products: with 70 of them, at least 63 must
    // be found.
    EXPECT_GE(plainInstalled.size(), facts.installed.size() * 9 / 10);

    const UpdateAnswer answer = generateUpdateAnswer(catalogue, {7, 500});
    UpdateDB db(provider);
    // Artifacts that yield no record are skipped here, while the test above insists that each one
    // is readable.
    for (const auto& artifact : artifactsOf(answer.text))
        if (const std::optional<UpdateInfo2> info = readUpdateInfo(*artifact, {}))
            db.addUpdateInfo(*info);
    db.postProcessUpdateList();
    const std::vector<PlainUpdate> plain = plainUpdatesOf(db.rawList);
    for (std::int32_t type : {0, 1, 2, 4, 6}) {
        SCOPED_TRACE(type);
        std::vector<zel::commons::UPID> ids;
        db.getAvailableDownloads(ZEL::PA::eDownloadType(type), ids);
        std::vector<zel::commons::UPID> expected = plainFilter(plain, plainInstalled, type);
        std::sort(ids.begin(), ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
        // Guards against the equality above holding merely because both lists are empty or nearly
        // so.
        if (type == 2) {
            EXPECT_GT(ids.size(), 10u) << "updates above the scanned versions are offered";
        }
    }
}
