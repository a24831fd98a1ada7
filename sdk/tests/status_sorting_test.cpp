/*
 * Feeds the client canned replies and checks which exception, code and text each one ends as. The
 * helpers build protobuf bodies for the first test, while the second uses JSON literals. Both
 * tests walk a table: a row's reply is installed, a request is made, and the type of the caught
 * exception decides which columns are compared. The two formats are sorted by similar but not
 * identical rules, so a change to one should be checked against both tables.
 */
#include "ServiceFixture.h"

#include "sdk/ApiException.h"
#include "sdk/HttpStatusCodeException.h"

#include "velmo/api/product/proto/product_list.pb.h"
#include "velmo/api/proto/response.pb.h"

using namespace sdktest;
namespace base = zel::cloud::api::base;

namespace {

// The buffer gets its exact size before serializing, because SerializeToArray() writes into memory
// the caller provides and does not grow it.
std::vector<unsigned char> bytesOf(const google::protobuf::Message& message)
{
    std::vector<unsigned char> bytes(message.ByteSizeLong());
    message.SerializeToArray(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

// The status starts as OK; callers that want an error overwrite it afterwards.
void fillHead(base::ResponseHead* head)
{
    head->set_id("h");
    head->set_timestamp(1.0);
    head->set_status(base::ResponseHead::OK);
}

// Both variants carry one product, so they differ only in the head's status. The error variant
// thus shows that the head outweighs a usable body, even with HTTP status 200.
std::vector<unsigned char> productsReply(bool headSaysError)
{
    zel::cloud::api::product::ServerToClient reply;
    fillHead(reply.mutable_response_head());
    if (headSaysError)
        reply.mutable_response_head()->set_status(base::ResponseHead::ERROR);
    reply.mutable_response_body()->add_products()->set_upid(grainfield);
    return bytesOf(reply);
}

// None leaves the target field unset, which is a case of its own and not the same as either value.
enum class Target {
    None,
    Dev,
    User
};

// With withMessage false the error message is left out entirely, and id, target and fieldErrors
// have no effect. Otherwise fieldErrors = 2 adds entries for "field0" and "field1".
std::vector<unsigned char> errorBody(const char* id, Target target, int fieldErrors = 0, bool withMessage = true)
{
    base::ErrorResponse response;
    fillHead(response.mutable_response_head());
    response.mutable_response_head()->set_status(base::ResponseHead::ERROR);
    if (withMessage) {
        base::Error* error = response.mutable_response_head()->mutable_error_message()->mutable_error();
        error->set_id(id);
        error->set_message(std::string("message of ") + id);
        if (target != Target::None)
            error->set_target(target == Target::User ? base::Error::USER : base::Error::DEV);
        for (int i = 0; i < fieldErrors; ++i) {
            auto* entry = response.mutable_response_head()->mutable_error_message()->add_field_errors();
            entry->set_field("field" + std::to_string(i));
            entry->mutable_error()->set_id("field-error");
            entry->mutable_error()->set_target(base::Error::USER);
        }
    }
    return bytesOf(response);
}

std::vector<unsigned char> text(const std::string& s)
{
    return {s.begin(), s.end()};
}

} // namespace

class StatusSorting : public ServiceFixture {
};

TEST_F(StatusSorting, EveryStatusAndBodyEndsAsItsException)
{
    struct Case {
        const char* name;
        int status;
        std::vector<unsigned char> body;
        int code; // -1: success
        const char* errorId; // for code 0
        int developerError;
        std::size_t fieldErrors;
        const char* text;
    };
    // The rows pin down what takes precedence. The 500 row has a well-formed error body, yet ends
    // as code 3 with only the status in its text, while the same kind of body under 404 becomes an
    // ApiException. The expired-token id turns a 401 into code 8, and its two field errors are not
    // reported. An error without a target counts as a developer error: "auth-bad" expects 1.
    const Case cases[] = {
        {"200 valid", 200, productsReply(false), -1, "", 0, 0, ""},
        {"200 head says ERROR", 200, productsReply(true), 0, "response_error", 1, 0, "response has an error"},
        {"200 empty body", 200, {}, 7, "", 0, 0, ""},
        {"200 not a message", 200, text("<html>oops</html>"), 7, "", 0, 0, ""},
        {"201 error body", 201, errorBody("users-created_elsewhere", Target::User), 0, "users-created_elsewhere", 0, 0,
            "message of users-created_elsewhere"},
        {"304 without body", 304, {}, 7, "", 0, 0, ""},
        {"401 expired, nothing to refresh with", 401, errorBody("base-token_expired_error", Target::Dev, 2), 8, "", 0,
            0, ""},
        {"401 user error", 401, errorBody("auth-denied", Target::User), 0, "auth-denied", 0, 0, "message of auth-denied"},
        {"401 developer error without target", 401, errorBody("auth-bad", Target::None), 0, "auth-bad", 1, 0,
            "message of auth-bad"},
        {"401 two field errors", 401, errorBody("auth-fields", Target::Dev, 2), 0, "auth-fields", 1, 2,
            "message of auth-fields"},
        {"401 without error message", 401, errorBody("", Target::None, 0, false), 11, "", 0, 0,
            "Unable to parse error message"},
        {"401 not an error body", 401, text("nonsense"), 7, "", 0, 0, ""},
        {"404 error body", 404, errorBody("base-not_found", Target::Dev), 0, "base-not_found", 1, 0,
            "message of base-not_found"},
        {"500", 500, errorBody("ignored", Target::Dev), 3, "", 0, 0, "http status code 500"},
        {"503", 503, text("down"), 3, "", 0, 0, "http status code 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->control().setCannedReply(dev::endpoint::ownedProducts, {c.status, c.body, "application/x-protobuf", {}, {}});
        // A new session has no refresh token, so the expired row ends as code 8 instead of
        // starting a refresh.
        sdk::Session signedOut;
        auto task = client().ownedProducts(signedOut);
        if (c.code < 0) {
            EXPECT_EQ(task->result().size(), 1u);
            continue;
        }
        // Handlers are tried in order, so the specific types must stand before sdk::Exception. The
        // first two also compare the row's code with a fixed number, which makes the wrong
        // exception type fail the row.
        try {
            task->result();
            ADD_FAILURE() << "the request succeeded";
        } catch (const sdk::HttpStatusCodeException& e) {
            EXPECT_EQ(c.code, 3);
            EXPECT_EQ(e.statusCode, c.status);
            EXPECT_STREQ(e.what(), c.text);
        } catch (const sdk::ApiException& e) {
            EXPECT_EQ(c.code, 0);
            EXPECT_EQ(e.errorId, c.errorId);
            EXPECT_EQ(e.errorMessage, c.text);
            EXPECT_EQ(e.developerError, c.developerError);
            // fieldErrors can be null, which counts as no field errors.
            EXPECT_EQ(e.fieldErrors ? e.fieldErrors->size() : 0u, c.fieldErrors);
        } catch (const sdk::Exception& e) {
            EXPECT_EQ(e.code, c.code);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(StatusSorting, JsonErrorBodies)
{
    struct Case {
        const char* body;
        int code;
        const char* errorId;
        int developerError;
        const char* text;
    };
    // An empty object becomes an ApiException with a fixed id, but a head or message that lacks
    // its next level is code 11. A missing target gives developerError 0 here ("x-none"), whereas
    // the protobuf rows expect 1. The numeric id in the last row has the wrong JSON type and ends
    // as code 1.
    const Case cases[] = {
        {"{}", 0, "no_response_head_json", 1, "No response_head in JSON data"},
        {R"({"response_head":{}})", 11, "", 0, "No error_message in response_head of JSON data"},
        {R"({"response_head":{"error_message":{}}})", 11, "", 0, "No error in error_message of JSON data"},
        {R"({"response_head":{"error_message":{"error":{"id":"x-dev","message":"m","target":"DEV"}}}})", 0, "x-dev", 1,
            "m"},
        {R"({"response_head":{"error_message":{"error":{"id":"x-none","message":"m"}}}})", 0, "x-none", 0, "m"},
        {R"({"response_head":{"error_message":{"error":{"id":"base-token_expired_error"}}}})", 8, "", 0, ""},
        {R"({"response_head":{"error_message":{"error":{"id":7}}}})", 1, "", 0, nullptr},
    };
    sdk::Session session = signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        service->control().setCannedReply(dev::endpoint::updates, {400, text(c.body), "application/json", {}, {}});
        session.setTokens(session.accessToken(), ""); // an expired token must not be refreshed here
        try {
            client()
                .productDownloadMetadataAsJson({sdk::ProductDownloadMetadataRequest::Updates,
                                                   sdk::UPID::fromString(grainfield)},
                    session)
                ->result();
            ADD_FAILURE() << "the request succeeded";
        } catch (const sdk::ApiException& e) {
            EXPECT_EQ(c.code, 0);
            EXPECT_EQ(e.errorId, c.errorId);
            EXPECT_EQ(e.developerError, c.developerError);
            EXPECT_EQ(e.text, c.text);
        } catch (const sdk::Exception& e) {
            EXPECT_EQ(e.code, c.code);
            // A null text marks a row whose wording is left open; only its code is compared.
            if (c.text) {
                EXPECT_STREQ(e.what(), c.text);
            }
        }
    }
}
