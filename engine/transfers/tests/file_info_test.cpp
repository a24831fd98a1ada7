#include <transfers/FileInfo.h>

#include <zelxml/Document.h>

#include <gtest/gtest.h>

using ZEL::PX3::FileInfo;

namespace {

const std::string kSha(64, 'a');

// Parses a document and reads it; nullopt when readMetalink refused it.
std::optional<std::vector<FileInfo>> read(const std::string& text)
{
    zelxml::Document document;
    document.parse(text.data(), text.size());
    xercesc::DOMElement* root = nullptr;
    std::vector<FileInfo> files;
    if (!document.element(root, -1) || root == nullptr || !FileInfo::readMetalink(root, files))
        return std::nullopt;
    return files;
}

FileInfo entry(const std::string& name)
{
    FileInfo file;
    file.name = name;
    file.size = 10;
    file.hasSize = true;
    file.hashes["sha-256"] = kSha;
    file.sources.push_back({"https://mirror.example/" + name, 1, "de"});
    return file;
}

} // namespace

TEST(Metalink, ReadsFilesInDocumentOrderAndKeepsWebSourcesOnly)
{
    const auto files = read(R"(<?xml version="1.0"?>
<metalink xmlns="urn:ietf:params:xml:ns:metalink">
  <file name="b.zip"><size>5</size><hash type="SHA-256">ABCDEF</hash><hash type="md5">00</hash>
    <url priority="2" location="us">http://one/b.zip</url><url>ftp://two/b.zip</url>
    <url priority="1">https://three/b.zip</url><url>file:///etc/passwd</url></file>
  <file name="a.zip"><size>7</size></file>
</metalink>)");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    const FileInfo& b = (*files)[0];
    EXPECT_EQ(b.name, "b.zip");
    EXPECT_EQ(b.size, 5u);
    EXPECT_EQ(b.hashes.at("sha-256"), "abcdef");
    ASSERT_EQ(b.sources.size(), 2u);
    EXPECT_EQ(b.sources[0], (FileInfo::Source{"http://one/b.zip", 2, "us"}));
    EXPECT_EQ(b.sources[1], (FileInfo::Source{"https://three/b.zip", 1, ""}));
    EXPECT_EQ((*files)[1].name, "a.zip");

    EXPECT_FALSE(read("<other/>"));
    EXPECT_FALSE(read("not xml at all"));
}

TEST(Metalink, TheWriterIsReadBackAsWritten)
{
    std::vector<FileInfo> files{entry("one & <two>.zip"), entry("three.zip")};
    files[1].sources.push_back({"http://127.0.0.1:9/three.zip?a=1&b=2", 3, ""});
    const auto back = read(FileInfo::writeMetalink(files));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, files);
}

TEST(Metalink, ValidateList)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<FileInfo>&)> change;
        bool valid;
    };
    const Case cases[] = {
        {"good", [](auto&) {}, true},
        {"empty list", [](auto& l) { l.clear(); }, false},
        {"climbs out", [](auto& l) { l[0].name = "../../x"; }, false},
        {"backslash", [](auto& l) { l[0].name = "a\\b"; }, false},
        {"drive", [](auto& l) { l[0].name = "C:x"; }, false},
        {"control character", [](auto& l) { l[0].name = "a\tb"; }, false},
        {"empty name", [](auto& l) { l[0].name.clear(); }, false},
        {"dot dot", [](auto& l) { l[0].name = ".."; }, false},
        {"no size", [](auto& l) { l[0].hasSize = false; }, false},
        {"md5 only", [](auto& l) { l[0].hashes = {{"md5", std::string(32, '0')}}; }, false},
        {"sha-256 too short", [](auto& l) { l[0].hashes["sha-256"] = "abc"; }, false},
        {"no acceptable source", [](auto& l) { l[0].sources = {{"ftp://x/y", 1, ""}}; }, false},
        {"same name in other case", [](auto& l) { l[1].name = "A.ZIP"; }, false},
    };
    for (const Case& c : cases) {
        std::vector<FileInfo> list{entry("a.zip"), entry("b.zip")};
        c.change(list);
        EXPECT_EQ(FileInfo::validateList(list), c.valid) << c.what;
    }
}
