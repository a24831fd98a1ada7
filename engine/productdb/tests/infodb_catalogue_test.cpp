// The generated catalogue loaded from its three on-disk forms and from containers.
#include "CatalogueFiles.h"

#include "support/InfoDbFixture.h"

#include <gtest/gtest.h>

using namespace ZEL::PX3;
using productdb_test::enginePath;
using productdb_test::fileIn;

namespace {

using InfoCatalogue = productdb_test::StartedLibrary;

// A quarter of the full catalogue keeps the test quick on a busy disk; the benchmark loads all.
const productdb_fixtures::Catalogue& catalogue()
{
    // Built once and used by both tests, so the expected values stay the same throughout.
    static const auto generated = productdb_fixtures::generateCatalogue({20261227, 600});
    return generated;
}

// Loads the same records from single files, through the hints file and from the JSON database,
// each into a database of its own, and compares the results with the generator's values.
TEST_F(InfoCatalogue, EveryRecordLoadsFromEachForm)
{
    const ZEL::GP::Path shared = enginePath(2);
    // Comes first because the returned list is needed twice: the JSON database is written from it,
    // and its size is the number of known files expected later.
    const auto files = productdb_fixtures::writeRecordFiles(catalogue(), shared);
    ZEL::GP::Path own;
    own.localAppData(true, "Orvane");
    ASSERT_TRUE(productdb_fixtures::writeHintsFile(catalogue(), fileIn(own, "ProductHints.xml")));
    ZEL::GP::Path data;
    data.localAppData(true, "Catalogue");
    ASSERT_TRUE(productdb_fixtures::writeJsonDatabase(catalogue(), files, fileIn(data, "products.json")));

    ProductInfoDB fromFiles(Engine::instance());
    ASSERT_TRUE(fromFiles.loadProductInfosFromDirectory(shared, 1));
    EXPECT_EQ(fromFiles.size(), catalogue().records.size());
    EXPECT_FALSE(fromFiles.hintsFileSeen);

    ProductInfoDB fromHints(Engine::instance());
    ASSERT_TRUE(fromHints.loadProductInfoDB("standard"));
    EXPECT_TRUE(fromHints.hintsFileSeen);
    EXPECT_EQ(fromHints.size(), catalogue().records.size()); // the load ended with the own folder

    productdb_test::RecordingInfoDB fromJson;
    ASSERT_TRUE(fromJson.readProductInfo(fileIn(data, "products.json"), 0));
    EXPECT_EQ(fromJson.size(), catalogue().records.size());
    // Its FileInfos make the files of A known: an update-mode load reads none of them.
    fromJson.lines.clear();
    // The same call filled the empty database above. Here the messages were cleared just before,
    // so the count covers this load alone and must reach one for each file.
    fromJson.loadProductInfosFromDirectory(shared, 1);
    EXPECT_EQ(fromJson.count("Update mode - info file already known"), files.size());

    // Checks the contents of the first and third database record by record; the one loaded through
    // the hints was compared by size only.
    for (const auto& generated : catalogue().records) {
        const auto* a = fromFiles.findProductInfo(zel::commons::UPID::fromString(generated.upid));
        const auto* c = fromJson.findProductInfo(zel::commons::UPID::fromString(generated.upid));
        ASSERT_TRUE(a && c) << generated.name;
        EXPECT_EQ(a->computeChecksum(), generated.checksum);
        EXPECT_EQ(c->computeChecksum(), generated.checksum);
        // Compares pointers: the search by SNPID must lead to the very object that the search by
        // UPID found, not to an equal copy.
        EXPECT_EQ(fromFiles.findProductInfoBySnpid(generated.snpids.front()), a);
    }
}

// Takes up to 20 plain content records through a container each: write it, read document and
// version out of it, then hand the document to the database.
TEST_F(InfoCatalogue, ContainersOfContentRecords)
{
    ZEL::GP::Path folder;
    folder.localAppData(true, "Containers");
    productdb_test::RecordingInfoDB db;
    std::size_t stored = 0;
    for (const auto& generated : catalogue().records) {
        if (generated.kind != productdb_fixtures::Kind::Content || stored == 20)
            continue;
        const ZEL::GP::Path container = fileIn(folder, generated.upid + ".zelcnt");
        // The version is given here and not taken from the record, so finding 2.1.0 again shows
        // that it came out of the container.
        ASSERT_TRUE(productdb_fixtures::writeContainer(generated, "2.1.0", container));
        zelxml::Document document;
        zel::commons::VersionNumber version;
        ASSERT_TRUE(db.readMonolithInfo(container, document, version));
        EXPECT_EQ(version.toString(3), "2.1.0");
        // Starts as null for each record, so a result left from the one before cannot pass.
        ProductInfo* out = nullptr;
        ASSERT_TRUE(db.readProductInfoXml(document, boost::posix_time::ptime(), &out, true, true));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->computeChecksum(), generated.checksum);
        ++stored;
    }
    // Equal numbers show that no record replaced another.
    EXPECT_EQ(db.size(), stored);
    ProductInfoDB written(Engine::instance());
    // This test itself writes only to the container folder, so the files found here come from the
    // reads above.
    written.loadProductInfosFromDirectory(enginePath(2), 0);
    EXPECT_EQ(written.size(), stored); // each was written back as a file of its own
}

} // namespace
