/*
 * Drives the client's calls against a local service and checks both ends: the values or exceptions
 * the caller gets, and the path and headers the service recorded. Sign-in and account creation
 * carry the application token; calls for a user take a Session from signIn and carry its access
 * token. Two kinds of failure are kept apart. A refusal by the service arrives with code 0, while
 * bad input is refused in the client, which the changelog and metalink tests prove by resetting
 * the call counts and finding them still zero. The last test converts dates without a service.
 */
#include "ServiceFixture.h"

#include "sdk/ApiException.h"
#include "sdk/ReplyConversions.h"
#include "devservice/FileServer.h"

#include <cpprest/http_client.h>
#include <openssl/evp.h>

#include <filesystem>
#include <regex>

using namespace sdktest;
using sdk::UPID;
using sdk::VersionNumber;
using Type = sdk::ProductDownloadMetadataRequest::Type;

class Endpoints : public ServiceFixture {
};

TEST_F(Endpoints, LogInGivesBothTokensAndWrongPasswordIsAUserError)
{
    sdk::Session session = signIn();
    EXPECT_FALSE(session.accessToken().empty());
    EXPECT_FALSE(session.refreshToken().empty());
    // No session exists yet, so sign-in authenticates with the application token.
    EXPECT_EQ(header(dev::endpoint::logIn, "authorization"), std::string("Bearer ") + applicationToken);

    try {
        client().logIn({demoUser, "wrong"})->result();
        FAIL() << "sign-in with a wrong password succeeded";
    } catch (const sdk::ApiException& e) {
        EXPECT_EQ(e.code, 0);
        EXPECT_EQ(e.errorId, "auth-invalid_credentials");
        // A zero here marks a mistake of the user; the product without updates in the JSON test
        // gives 1.
        EXPECT_EQ(e.developerError, 0);
        EXPECT_EQ(e.fieldErrors, nullptr);
    }
}

TEST_F(Endpoints, AccountCreationSignsInAndReportsFieldErrorsInOrder)
{
    sdk::AccountCreationData data{"new@velmora.example", "new@velmora.example", "long-password", "long-password",
        "", "", "DE", "de"};
    sdk::Session session = client().createAccount(data)->result();
    EXPECT_FALSE(session.accessToken().empty());
    // A new account owns nothing, and asking proves that its token already works.
    EXPECT_FALSE(client().ownedProducts(session)->result().size());

    // The email is now taken by the account above, and both repeats differ, so one form breaks
    // three rules. The errors must come in the order of the form's fields: email, email_repeat,
    // password_repeat.
    data.email_repeat = "other@velmora.example";
    data.password_repeat = "different";
    try {
        client().createAccount(data)->result();
        FAIL() << "an invalid account form was accepted";
    } catch (const sdk::ApiException& e) {
        ASSERT_NE(e.fieldErrors, nullptr);
        ASSERT_EQ(e.fieldErrors->size(), 3u);
        EXPECT_EQ((*e.fieldErrors)[0].field, "email");
        EXPECT_EQ((*e.fieldErrors)[0].errorId, "users-email_taken");
        EXPECT_EQ((*e.fieldErrors)[1].field, "email_repeat");
        EXPECT_EQ((*e.fieldErrors)[2].field, "password_repeat");
        EXPECT_EQ((*e.fieldErrors)[2].developerError, 0);
    }
}

TEST_F(Endpoints, SignInAndAccountCreationNeedTheApplicationToken)
{
    // The same form is sent again at the end with the right token. Had a refused call created the
    // account, that would fail because the email was taken.
    const sdk::AccountCreationData form{"token@velmora.example", "token@velmora.example", "long-password",
        "long-password", "", "", "DE", "de"};
    // Covers an empty and a wrong token; both must get the same answer.
    for (const char* token : {"", "not-the-application-token"}) {
        SCOPED_TRACE(token);
        sdk::Client stranger(token, settings());
        const std::function<void()> calls[] = {
            [&] { stranger.logIn({demoUser, demoPassword})->result(); },
            [&] { stranger.createAccount(form)->result(); },
        };
        for (const auto& call : calls) {
            try {
                call();
                ADD_FAILURE() << "a call without the application token was served";
            } catch (const sdk::ApiException& e) {
                EXPECT_EQ(e.errorId, "base-unauthorized");
                EXPECT_EQ(e.errorMessage, "The application token is not valid.");
            }
        }
    }
    // Nothing was created on the way.
    EXPECT_NO_THROW(client().createAccount(form)->result());
}

TEST_F(Endpoints, OwnedProductsUseTheSessionTokenAndTheCommonHeaders)
{
    sdk::Session session = signIn();
    auto products = client().ownedProducts(session)->result();
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].upid.toString(), grainfield);
    EXPECT_EQ(products[1].upid.toString(), lowtide);

    const char* owned = dev::endpoint::ownedProducts;
    EXPECT_EQ(header(owned, "authorization"), "Bearer " + session.accessToken());
    EXPECT_EQ(header(owned, "content-type"), "application/x-protobuf");
    EXPECT_EQ(header(owned, "accept"), "application/x-protobuf");
    EXPECT_EQ(header(owned, "accept-language"), "en");
    EXPECT_EQ(header(owned, "user-agent"), "Orvane/2.3.0");
    EXPECT_EQ(service->control().lastRequest(owned)->path, "/v1/users/me/products");

    // A default Session has no token, yet the request is still sent and the refusal comes from the
    // service.
    sdk::Session signedOut;
    EXPECT_EQ(failureOf([&] { client().ownedProducts(signedOut)->result(); }).code, 0);
    // "Bearer " is sent; the server trims the trailing blank as HTTP asks.
    EXPECT_EQ(header(owned, "authorization"), "Bearer");
}

TEST_F(Endpoints, AllResourcesAreGroupedByProduct)
{
    sdk::AllResources resources = client().allResources()->result();
    ASSERT_EQ(resources.size(), 2u);
    const auto& first = resources.at(UPID::fromString(grainfield));
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].key, "icon");
    EXPECT_EQ(first[0].resourceId.toString(), "0b1c2d3e-4f50-4617-8293-a4b5c6d7e8f9");
    EXPECT_EQ(first[0].value, "/static/icons/grainfield.png");
    EXPECT_EQ(first[3].key, "descriptionShort");

    // This call takes no session; a wrong application token is enough to have it refused.
    sdk::Client wrongApp("not-the-app-token", settings());
    EXPECT_EQ(failureOf([&] { wrongApp.allResources()->result(); }).code, 0);
}

TEST_F(Endpoints, FeatureTogglesOfAKnownAndAnUnknownProduct)
{
    sdk::Session session = signIn();
    sdk::FeatureToggles toggles = client().featureToggles(UPID::fromString(grainfield), session)->result();
    EXPECT_EQ(toggles.at("show-tutorial"), "1");
    EXPECT_EQ(toggles.at("preset-browser"), "grid");
    EXPECT_EQ(service->control().lastRequest(dev::endpoint::featureToggles)->path,
        std::string("/v1/toggles/") + grainfield);

    try {
        // The demo user owns this product, but it has no toggles, and the service reports that as
        // not found and not as an empty map.
        client().featureToggles(UPID::fromString(lowtide), session)->result();
        FAIL();
    } catch (const sdk::ApiException& e) {
        EXPECT_EQ(e.errorId, "base-not_found");
    }
}

TEST_F(Endpoints, ChangelogPathsAndRangeCheck)
{
    struct Case {
        const char* from;
        const char* to;
        const char* pathEnd;
    };
    const Case cases[] = {
        {"", "", grainfield},
        {"1.2.3.4", "2.0.0.0", "/1.2.3/2.0.0"},
        {"", "2.0", "/0.0.0/2.0.0"},
        {"1.5", "1.5", "/1.5.0/1.5.0"},
    };
    for (const Case& c : cases) {
        sdk::ChangelogRequest request{UPID::fromString(grainfield), VersionNumber::fromString(c.from),
            VersionNumber::fromString(c.to)};
        sdk::Changelog log = client().changelog(request)->result();
        EXPECT_EQ(log.upid.toString(), grainfield);
        EXPECT_NE(log.html.find("Grainfield"), std::string::npos);
        const std::string path = service->control().lastRequest(dev::endpoint::changelogs)->path;
        EXPECT_EQ(path.substr(path.size() - std::string(c.pathEnd).size()), c.pathEnd) << path;
    }

    // The valid requests above were counted too, so the count is cleared before the reversed range
    // is tried.
    service->control().resetCallCounts();
    sdk::ChangelogRequest reversed{UPID::fromString(grainfield), VersionNumber::fromString("2.0"),
        VersionNumber::fromString("1.0")};
    sdk::Exception e = failureOf([&] { client().changelog(reversed)->result(); });
    EXPECT_EQ(e.code, 5);
    EXPECT_STREQ(e.what(), "invalid changelog version range");
    EXPECT_EQ(service->callCount(dev::endpoint::changelogs), 0);
}

TEST_F(Endpoints, MetalinkIsTextWithItsOwnAcceptAndBadPathsAreRefused)
{
    sdk::Session session = signIn();
    std::string document = client().metalinkFile("/grainfield/Grainfield_2_1_0_14.meta4", session)->result();
    EXPECT_NE(document.find("<metalink"), std::string::npos);
    EXPECT_EQ(header(dev::endpoint::metalink, "accept"), "application/metalink4+xml");

    // A well-formed path to a missing file passes the client's check and is refused by the
    // service, hence 0 and not 1.
    EXPECT_EQ(failureOf([&] { client().metalinkFile("/grainfield/missing.meta4", session)->result(); }).code, 0);

    service->control().resetCallCounts();
    // The list covers a missing leading slash, dot-dot segments, a blank, a backslash, a fragment
    // and a line feed. In the last entry the dot-dot is followed by a query, so comparing the
    // whole text between slashes with two dots would miss it.
    const char* refused[] = {"grainfield/x", "", "/a/../b", "/..", "/a b", "/a\\b", "/a#b", "/a\nb", "/a/..?x"};
    for (const char* rest : refused) {
        sdk::Exception e = failureOf([&] { client().metalinkFile(rest, session)->result(); });
        EXPECT_EQ(e.code, 1) << rest;
    }
    EXPECT_EQ(service->callCount(dev::endpoint::metalink), 0);
}

// The metalinks are built when the service starts: each names a file of its file server by the
// server's real address, with that file's size and SHA-256, and the file is the download's.
TEST_F(Endpoints, EverySampleDownloadsMetalinkDescribesAServedFile)
{
    sdk::Session session = signIn();
    // Counts the checked files, since the loops would pass without a check if the lists came back
    // empty.
    int described = 0;
    for (const Type type : {Type::FullProducts, Type::Updates}) {
        for (const auto& item : client().productDownloadMetadata({type, UPID::fromString(grainfield)}, session)->result()) {
            for (const auto& file : item.files) {
                SCOPED_TRACE(file.url);
                const std::string document = client().metalinkFile(file.url, session)->result();
                // The matches point into document, which therefore has to be a named string that
                // outlives them.
                std::smatch name, size, hash, url;
                ASSERT_TRUE(std::regex_search(document, name, std::regex("<file name=\"([^\"]+)\"")));
                ASSERT_TRUE(std::regex_search(document, size, std::regex("<size>([0-9]+)</size>")));
                ASSERT_TRUE(std::regex_search(document, hash, std::regex("<hash type=\"sha-256\">([0-9a-f]{64})</hash>")));
                ASSERT_TRUE(std::regex_search(document, url, std::regex("<url[^>]*>([^<]+)</url>")));
                EXPECT_EQ(name[1], file.targetFile);
                EXPECT_EQ(std::stoull(size[1]), file.fileSize);
                // rfind with position 0 looks only at the start, so this asks whether the address
                // begins with the file server's base.
                ASSERT_EQ(url[1].str().rfind(service->files().baseUrl() + "/", 0), 0u);

                web::http::client::http_client served(U(url[1].str()));
                // Fetched with a plain HTTP client and not the SDK, so size and hash are checked
                // against the served bytes themselves.
                const std::vector<unsigned char> bytes = served.request(web::http::methods::GET).get().extract_vector().get();
                EXPECT_EQ(bytes.size(), file.fileSize);
                unsigned char digest[EVP_MAX_MD_SIZE];
                unsigned int length = 0;
                EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
                std::string hex;
                for (unsigned int i = 0; i < length; ++i) {
                    static const char* const digits = "0123456789abcdef";
                    // High half first, then low half: a byte of 0x3f gives 3 and f. Lower case
                    // matches the pattern used on the metalink.
                    hex += digits[digest[i] >> 4];
                    hex += digits[digest[i] & 15];
                }
                EXPECT_EQ(hex, hash[1].str());
                ++described;
            }
        }
    }
    EXPECT_EQ(described, 2);
}

TEST_F(Endpoints, DownloadMetadataOfEachType)
{
    sdk::Session session = signIn();
    struct Case {
        Type type;
        const char* upid;
        const char* endpoint;
        const char* title;
    };
    // The three types go to three endpoints. Grainfield is asked for twice, and the title tells
    // the full product from its update.
    const Case cases[] = {
        {Type::FullProducts, grainfield, dev::endpoint::fullProducts, "Grainfield"},
        {Type::Updates, grainfield, dev::endpoint::updates, "Grainfield Update"},
        {Type::Players, lowtide, dev::endpoint::players, "Lowtide Player"},
    };
    for (const Case& c : cases) {
        auto items = client().productDownloadMetadata({c.type, UPID::fromString(c.upid)}, session)->result();
        ASSERT_EQ(items.size(), 1u) << c.title;
        EXPECT_EQ(items[0].title, c.title);
        EXPECT_EQ(items[0].upid.toString(), c.upid);
        EXPECT_EQ(header(c.endpoint, "authorization"), "Bearer " + session.accessToken());
    }

    auto full = client().productDownloadMetadata({Type::FullProducts, UPID::fromString(grainfield)}, session)->result();
    const sdk::ProductDownloadMetadata& item = full.at(0);
    EXPECT_EQ(item.version.toString(4), "2.1.0.14");
    EXPECT_EQ(item.platform, 1);
    EXPECT_EQ(item.type, 3);
    EXPECT_EQ(item.priority, 2);
    EXPECT_EQ(item.language, 1);
    EXPECT_EQ(item.status, 1);
    EXPECT_TRUE(item.authRequired);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(item.releaseDate), 1551441600); // 2019-03-01 12:00:00 UTC
    // Nothing a fresh machine lacks: the full product is offered to it.
    EXPECT_TRUE(item.requirements.empty());
    ASSERT_EQ(item.files.size(), 1u);
    // The served sample's size, which the build makes.
    EXPECT_EQ(item.files[0].fileSize, std::filesystem::file_size(service->filesFolder() + "/grainfield/Grainfield_2_1_0_14.zip"));
    EXPECT_EQ(item.files[0].type, 3);

    // The update asks for the product it updates.
    const auto update = client().productDownloadMetadata({Type::Updates, UPID::fromString(grainfield)}, session)->result();
    ASSERT_EQ(update.at(0).requirements.size(), 1u);
    EXPECT_EQ(update.at(0).requirements[0].upid.toString(), grainfield);
    EXPECT_EQ(update.at(0).requirements[0].minVersion.toString(3), "2.1.0");
    EXPECT_EQ(update.at(0).requirements[0].modifier, 2);
    // A requirement without an upper bound comes back with a null version.
    EXPECT_TRUE(update.at(0).requirements[0].maxVersion.isNull());

    // An unknown type throws from the call itself, before there is a task, so result is not
    // called.
    EXPECT_THROW(client().productDownloadMetadata({static_cast<Type>(7), UPID::fromString(grainfield)}, session),
        std::invalid_argument);
    // Grainfield is a known product without a player, so the type is valid and the refusal comes
    // from the service.
    EXPECT_EQ(failureOf([&] {
        client().productDownloadMetadata({Type::Players, UPID::fromString(grainfield)}, session)->result();
    }).code,
        0);
}

TEST_F(Endpoints, DownloadMetadataAsJson)
{
    sdk::Session session = signIn();
    // The service's JSON text comes back with its wrapper, so the test has to go through
    // response_body to reach the artifacts.
    std::string json =
        client().productDownloadMetadataAsJson({Type::Updates, UPID::fromString(grainfield)}, session)->result();
    auto parsed = web::json::value::parse(json);
    EXPECT_EQ(parsed.at(U("response_body")).at(U("artifacts")).as_array().size(), 1u);
    EXPECT_EQ(header(dev::endpoint::updates, "accept"), "application/json");

    try {
        // Errors must still arrive as an ApiException when the caller asked for JSON.
        client().productDownloadMetadataAsJson({Type::Updates, UPID::fromString(lowtide)}, session)->result();
        FAIL();
    } catch (const sdk::ApiException& e) {
        EXPECT_EQ(e.errorId, "base-not_found");
        EXPECT_EQ(e.developerError, 1);
    }
}

TEST(ReleaseDate, ServiceDatesAreUtc)
{
    // The cases take in the epoch, the second before it, which must come out as -1, a leap day in
    // 2000, and 2100. Counting 2100 as a leap year would give 86400 seconds too many, 4107628800.
    const struct {
        const char* text;
        long long seconds;
    } cases[] = {
        {"1970-01-01 00:00:00", 0}, {"1969-12-31 23:59:59", -1},
        {"2000-02-29 23:59:59", 951868799}, {"2024-01-15 08:30:00", 1705307400},
        {"2100-03-01 00:00:00", 4107542400}, // 2100 is no leap year
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = sdk::replies::releaseDateFromText(c.text);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count(), c.seconds);
    }
    // Text in another form throws instead of giving a wrong date.
    EXPECT_THROW(sdk::replies::releaseDateFromText("1 March 2019"), std::invalid_argument);
}
