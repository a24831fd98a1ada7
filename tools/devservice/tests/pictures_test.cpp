// The sample catalogue's product pictures as a client fetches them: every picture a resource names
// answers with its content type and a picture that decodes, its record carries the MD5 of what is
// served, and paths the catalogue does not name answer 404. A service started again calls its
// unchanged static files current, so a client's copies stay valid.
#include <devservice/DevService.h>

#include "PlainGet.h"
#include "velmo/api/product/proto/resource_all_list.pb.h"

#include <QColor>
#include <QImage>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using devservice_test::Answer;

Answer get(int port, const std::string& path, const std::string& bearer = {}, const std::string& ifNoneMatch = {})
{
    std::vector<std::string> headers;
    if (!bearer.empty())
        headers.push_back("Authorization: Bearer " + bearer);
    if (!ifNoneMatch.empty())
        headers.push_back("If-None-Match: " + ifNoneMatch);
    return devservice_test::plainGet(port, path, headers);
}

std::string md5Of(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::string applicationToken()
{
    std::ifstream in(ORVANE_DEVSERVICE_DEFAULT_DATA);
    return nlohmann::json::parse(in).at("applicationToken").get<std::string>();
}

// Share of pixels with white lettering on them and of dark ones: both make text readable.
std::pair<double, double> lightAndDark(const QImage& image)
{
    int light = 0;
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = QColor(image.pixel(x, y)).lightness();
            light += lightness > 230;
            dark += lightness < 110;
        }
    const double all = double(image.width()) * image.height();
    return {light / all, dark / all};
}

} // namespace

TEST(SamplePictures, EveryPictureTheCatalogueNamesIsServedAndDecodes)
{
    zel::devservice::DevService::Options options;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    zel::devservice::DevService service(options);
    service.start();

    const Answer listed = get(service.port(), "/v1/resources/", applicationToken());
    ASSERT_EQ(listed.status, 200);
    zel::cloud::api::product::resource_all_list::ServerToClient reply;
    ASSERT_TRUE(reply.ParseFromString(listed.body));

    // What each product's rows, cards and panel need: a 2:1 icon and a logo strip, both pictures.
    const struct {
        const char* key;
        const char* type;
        QSize size;
    } expectedKinds[] = {{"icon", "image/png", {256, 128}}, {"banner", "image/jpeg", {642, 100}}};
    std::map<std::string, std::string> iconMd5ByProduct;
    int served = 0;
    for (const auto& mapping : reply.response_body().mappings()) {
        for (const auto& kind : expectedKinds) {
            const auto found = std::find_if(mapping.resources().begin(), mapping.resources().end(),
                [&](const auto& resource) { return resource.key() == kind.key; });
            ASSERT_NE(found, mapping.resources().end()) << mapping.upid() << " has no " << kind.key;
            SCOPED_TRACE(found->value());
            const Answer picture = get(service.port(), found->value());
            ASSERT_EQ(picture.status, 200);
            EXPECT_EQ(picture.headers.at("content-type"), kind.type);
            EXPECT_EQ(found->type(), kind.type);
            EXPECT_EQ(found->md5(), md5Of(picture.body));
            const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(picture.body.data()),
                int(picture.body.size()));
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), kind.size);
            const auto [light, dark] = lightAndDark(image);
            EXPECT_GT(light, 0.02) << "no white lettering";
            EXPECT_GT(dark, 0.2) << "no dark ground";
            if (std::string(kind.key) == "icon")
                iconMd5ByProduct[mapping.upid()] = found->md5();
            ++served;
        }
    }
    EXPECT_EQ(served, 4);
    ASSERT_EQ(iconMd5ByProduct.size(), 2u);
    EXPECT_NE(iconMd5ByProduct.begin()->second, iconMd5ByProduct.rbegin()->second);

    // A picture the catalogue does not name, and a way out of the pictures' folder, are not found.
    for (const char* path : {"/static/icons/none.png", "/static/../catalogue.json", "/static/"})
        EXPECT_EQ(get(service.port(), path).status, 404) << path;
}

TEST(SamplePictures, AServiceStartedAgainCallsItsUnchangedStaticFilesCurrent)
{
    zel::devservice::DevService::Options options;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    const char* const paths[] = {"/static/phints", "/static/icons/grainfield.png", "/static/banners/lowtide.jpg"};
    std::map<std::string, std::string> tags;
    {
        // Each run serves from a fresh folder of its own.
        zel::devservice::DevService first(options);
        first.start();
        for (const char* path : paths) {
            const Answer answer = get(first.port(), path);
            ASSERT_EQ(answer.status, 200) << path;
            tags[path] = answer.headers.at("etag");
        }
    }
    zel::devservice::DevService second(options);
    second.start();
    for (const char* path : paths) {
        const Answer answer = get(second.port(), path, {}, tags[path]);
        EXPECT_EQ(answer.status, 304) << path;
        EXPECT_TRUE(answer.body.empty()) << path;
    }
}
