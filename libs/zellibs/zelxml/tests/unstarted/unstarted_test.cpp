// The layer's calls in a program that never starts it: each gives false and touches nothing,
// where Xerces itself would crash.
#include "zelxml/Document.h"

#include "support/BlockStream.h"
#include "support/StartedLibrary.h"
#include "support/StoragePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::string kXml = "<Data><Product id=\"P-1\"/></Data>";

// The platform library is started, as it is before the layer in the application's start-up.
using UnstartedLayer = ZEL::GP::test::StartedLibrary;

TEST_F(UnstartedLayer, EveryCallGivesFalse)
{
    zelxml::Document document;
    EXPECT_FALSE(document.parse(kXml.data(), kXml.size()));
    EXPECT_FALSE(document.create("metalink"));
    xercesc::DOMElement* root = nullptr;
    EXPECT_FALSE(document.element(root, -1));

    std::vector<std::uint8_t> out;
    EXPECT_FALSE(zelxml::serialize(document, out));
    EXPECT_TRUE(out.empty());

    zel::test::BlockStream stream(std::vector<std::uint8_t>(kXml.begin(), kXml.end()));
    EXPECT_FALSE(document.loadFromStream(stream, std::uint32_t(kXml.size())));
    zel::test::BlockStream target(std::vector<std::uint8_t>(64));
    EXPECT_FALSE(document.saveToStream(target, true));
    EXPECT_TRUE(target.written().empty());

    zel::test::putFile("C:\\data\\product.xml", kXml);
    EXPECT_FALSE(zelxml::loadFromFile(document, zel::test::filePath("C:\\data\\product.xml")));
    EXPECT_FALSE(zelxml::saveToFile(document, zel::test::filePath("C:\\data\\saved.xml")));
    EXPECT_FALSE(std::filesystem::exists(zel::test::hostOf("C:\\data\\saved.xml")));
    EXPECT_EQ(document.domDocument(), nullptr);
}

} // namespace
