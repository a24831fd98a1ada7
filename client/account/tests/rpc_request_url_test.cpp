/*
 * Runs the parser of command URLs over a table of accepted and refused spellings. Accepted ones
 * must give command 1, version v1 and at most the upid parameter, and refused ones must throw
 * std::invalid_argument with a fixed text.
 */
#include "RpcRequestUrl.h"

#include <gtest/gtest.h>

#include <stdexcept>

using zel::cloud::client::parseRpcRequestUrl;

TEST(RpcRequestUrl, CommandUrlsFromATable)
{
    struct Case {
        const char* url;
        const char* upid; // nullptr: no parameter; "invalid": the URL is refused
    };
    // Rows are matched by the address of this text, not by its letters. A refused row has to name
    // this variable, as a literal "invalid" might be taken for an expected identifier.
    const char* const invalid = "invalid";
    const Case cases[] = {
        {"velmora-orvane:v1/add_product", nullptr},
        {"velmora-orvane:/v1/add_product", nullptr},
        {"velmora-orvane://v1/add_product", nullptr},
        {"velmora-orvane://v1/add_product?upid=7d2a6c1e-0c61-4f4a-9a1f-3b1e0c6f9e21",
            "7d2a6c1e-0c61-4f4a-9a1f-3b1e0c6f9e21"},
        // Handed on exactly as written.
        {"velmora-orvane:v1/add_product?upid=7D2A6C1E-0C61-4F4A-9A1F-3B1E0C6F9E21", "7D2A6C1E-0C61-4F4A-9A1F-3B1E0C6F9E21"},
        {"velmora-orvane:///v1/add_product", invalid},
        {"VELMORA-ORVANE://v1/add_product", invalid},
        {"velmora-orvane://v1/ADD_PRODUCT", invalid},
        {"velmora-orvane://v2/add_product", invalid},
        {"velmora-orvane://v1/add_product?upid=7d2a6c1e-0c61-4f4a-9a1f", invalid},
        {"velmora-orvane://v1/add_product?upid=7d2a6c1e0c614f4a9a1f3b1e0c6f9e21", invalid},
        {"velmora-orvane://v1/add_product?upid=7d2a6c1e-0c61-4f4a-9a1f-3b1e0c6f9e21&x=1", invalid},
        {"velmora-orvane://v1/add_product/", invalid},
        {" velmora-orvane://v1/add_product", invalid},
        {"", invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        if (c.upid == invalid) {
            try {
                parseRpcRequestUrl(c.url);
                // Reached only if nothing was thrown. An exception of another type passes the
                // handler and fails the test as well.
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "Invalid URL");
            }
            continue;
        }
        const auto request = parseRpcRequestUrl(c.url);
        EXPECT_EQ(request.command, 1);
        EXPECT_EQ(request.version, "v1");
        if (c.upid) {
            ASSERT_EQ(request.parameters.size(), 1u);
            // Capitals stay capitals, as the parser checks the identifier but does not rewrite it.
            EXPECT_EQ(request.parameters.at("upid"), c.upid);
        } else {
            EXPECT_TRUE(request.parameters.empty());
        }
    }
}
