/*
 * Pins down the error codes and texts of this flavour: what Installer::create refuses, how exit
 * codes of setup programs are mapped, and what a failed start reports. No setup file is written,
 * because create checks the configuration record without needing the program to exist.
 */
#include "installer/Exception.h"
#include "installer/Installer.h"
#include "installer/util/ArtifactInstaller.h"

#include <gtest/gtest.h>

using namespace zel::installer;

namespace {

// Passes every check in create, so a test that spoils one field knows which rule produced the
// error.
InstallerConfiguration valid()
{
    InstallerConfiguration c;
    c.installerPath = L"C:\\dl\\Setup.exe";
    c.tempDirectory = L"C:\\tmp";
    c.targetDirectory = L"C:\\Apps\\Orvane";
    c.productName = "Orvane";
    return c;
}

// Returns the error text, or "created" when nothing was thrown, and checks on the way that each
// refusal has code 1.
std::string detailOf(const InstallerConfiguration& c)
{
    try {
        Installer::create(c);
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 1);
        return error.detail;
    }
    return "created";
}

TEST(UpshiftFlavour, DetectionChecksTheRecordFirst)
{
    InstallerConfiguration noTemp = valid();
    noTemp.tempDirectory.clear();
    EXPECT_EQ(detailOf(noTemp), "the temp path cannot be empty");
    InstallerConfiguration noFolders = valid();
    noFolders.targetDirectory.clear();
    EXPECT_EQ(detailOf(noFolders), "you must specify at least an install path or a content path");
    // The folders stay empty; the flag alone lifts the requirement.
    noFolders.useInstallerDefaults = true;
    EXPECT_EQ(detailOf(noFolders), "created");
    InstallerConfiguration noName = valid();
    noName.productName.clear();
    EXPECT_EQ(detailOf(noName), "the product name cannot be empty");
    InstallerConfiguration deb = valid();
    deb.installerPath = L"C:\\dl\\orvane.deb";
    EXPECT_EQ(detailOf(deb), "could not detect the installer type");
    // valid() does not set internalName; create fills it from the product name.
    EXPECT_EQ(Installer::create(valid())->configuration().internalName, "Orvane");
}

TEST(UpshiftFlavour, UnknownIsCode24)
{
    EXPECT_EQ(Exception::unknownCode(), 24);
    EXPECT_EQ(Exception(24).message(), "An unknown error occurred");
    EXPECT_EQ(Exception(25).message(), "An unknown error occurred");
    util::CommandExecutorDefault executor;
    util::WixInstaller wix(valid(), &executor);
    // Even 1602, Windows Installer's code for a cancel by the user, gets no code of its own here.
    for (const std::uint32_t code : {1u, 1602u, 4u}) {
        try {
            util::mapWixExitCode(code, wix);
            ADD_FAILURE();
        } catch (const Exception& error) {
            EXPECT_EQ(error.code, 24);
        }
    }
    try {
        util::mapInstallAwareExitCode(202, wix);
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 24);
    }
}

TEST(UpshiftFlavour, StartFailureHasNoDetail)
{
    util::CommandExecutorDefault executor;
    try {
        // The program is on a network share that cannot be reached, so it never starts: code 5
        // with an empty detail.
        executor.execute(L"\"\\\\server\\share\\Setup.exe\" /s");
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 5);
        EXPECT_EQ(error.detail, "");
    }
}

} // namespace
