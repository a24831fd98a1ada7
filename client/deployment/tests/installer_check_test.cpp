// The check before install: a downloaded installer still has the bytes checked at download.
#include "InstallerCheck.h"

#include "ProductDownloadsModel.h"

#include "Fixtures.h"

#include <testsupport/Sha256.h>

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace client = zel::cloud::client;
using zel::installer::fixtures::hostC;

namespace {

// Describes one installer on disk, the record kept of it and the expected verdict. The file goes
// to the host's form of "file", while the record names it by "recordPath", so the two must mean
// the same file wherever a row is to pass.
struct CheckCase {
    const char* name;
    const char* file; // where the installer lies, below C:
    const char* recordPath; // the record's installer path (Windows text); nullptr: no record
    bool local;
    bool fromMedia;
    const char* bytesOnDisk; // what the file holds now (the record was made for "setup bytes")
    bool recordHasDigest;
    bool passes;
};

class InstallerCheck : public ::testing::TestWithParam<CheckCase> {};

// Writes the file, builds the record and the artifact from the row, then asks for one verdict. The
// artifact gets just a path and the local flag, so the path is what can tie it to its record.
TEST_P(InstallerCheck, OnlyTheCheckedBytesPass)
{
    const CheckCase& row = GetParam();
    const QString host = QString::fromStdString(hostC(row.file));
    QFile file(host);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(row.bytesOnDisk);
    file.close();
    // The returned path is dropped: the call is made for its effect alone, before a record names
    // this folder as its volume.
    hostC("media/x");

    client::ProductDownloadsModel downloads;
    if (row.recordPath) {
        client::ProductDownload record;
        record.downloadId = zel::commons::DownloadID::fromString("11111111-2222-3333-4444-555555555555");
        record.installerPath = QString::fromUtf8(row.recordPath);
        // The length of "setup bytes". "setup bytez" has 11 bytes too, so size alone cannot refuse
        // it and the digest must; "setup bytes!" has 12.
        record.installerSize = 11;
        record.isFromMedia = row.fromMedia;
        record.mediaVolume = row.fromMedia ? QStringLiteral("C:\\media\\") : QString();
        if (row.recordHasDigest)
            record.sha256 = QString::fromStdString(zel::test::sha256Hex("setup bytes"));
        downloads.setDownload(record);
    }
    client::InstallableArtifact artifact;
    artifact.installerPath = host;
    artifact.isLocal = row.local;
    // section('/', 0, -2) cuts the last segment, so ".../dl/x" becomes ".../dl", the download
    // folder without a trailing slash.
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(hostC("dl/x")).section('/', 0, -2));
    EXPECT_EQ(client::installerMatchesItsDownload(artifact, downloads, folder), row.passes);
}

// The first row passes, and the five after it each spoil one thing about it. A local installer
// goes by other rules: on its medium it passes with any bytes and no digest, while without a
// medium even the right bytes and digest are refused.
INSTANTIATE_TEST_SUITE_P(Installers, InstallerCheck,
    ::testing::Values(CheckCase{"Unchanged", "dl/Foo.exe", "C:\\dl\\Foo.exe", false, false, "setup bytes", true, true},
        CheckCase{"OneByteChanged", "dl/Foo.exe", "C:\\dl\\Foo.exe", false, false, "setup bytez", true, false},
        CheckCase{"OtherSize", "dl/Foo.exe", "C:\\dl\\Foo.exe", false, false, "setup bytes!", true, false},
        CheckCase{"NoDigest", "dl/Foo.exe", "C:\\dl\\Foo.exe", false, false, "setup bytes", false, false},
        CheckCase{"NoRecord", "dl/Foo.exe", nullptr, false, false, "setup bytes", true, false},
        CheckCase{"OutsideTheDownloadFolder", "tmp/Foo.exe", "C:\\tmp\\Foo.exe", false, false, "setup bytes", true, false},
        CheckCase{"OnItsMedium", "media/Foo.exe", "C:\\media\\Foo.exe", true, true, "anything", false, true},
        CheckCase{"LocalWithoutMedium", "dl/Foo.exe", "C:\\dl\\Foo.exe", true, false, "setup bytes", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
