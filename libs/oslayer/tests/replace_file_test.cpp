/*
 * Checks that replaceFile puts a new file in the place of an existing one, which moveFile refuses
 * to do.
 */
#include "oslayer/Files.h"
#include "oslayer/HostPath.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using namespace zel::os;

TEST(ReplaceFile, ReplacesAnExistingTargetAndNeedsASource)
{
    const std::string folder = *toHostPath("C:\\Data");
    ASSERT_TRUE(zel::test::writeFile(folder + "/new.part", "new"));
    ASSERT_TRUE(zel::test::writeFile(folder + "/hints.xml", "old"));

    EXPECT_FALSE(moveFile("C:\\Data\\new.part", "C:\\Data\\hints.xml")) << "a plain move never replaces";
    EXPECT_TRUE(replaceFile("C:\\Data\\new.part", "C:\\Data\\hints.xml"));
    EXPECT_EQ(zel::test::readFile(folder + "/hints.xml"), "new");
    EXPECT_FALSE(entryExists("C:\\Data\\new.part"));
    // The first replace used up the source, so this one fails and has to leave the target's
    // content alone.
    EXPECT_FALSE(replaceFile("C:\\Data\\new.part", "C:\\Data\\hints.xml"));
    EXPECT_EQ(zel::test::readFile(folder + "/hints.xml"), "new");
    // A source on a network share fails too.
    EXPECT_FALSE(replaceFile("\\\\server\\share\\a", "C:\\Data\\hints.xml"));
}
