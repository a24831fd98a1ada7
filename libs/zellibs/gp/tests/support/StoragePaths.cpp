/*
 * Turns Windows paths into host paths or typed library paths for tests; putFile writes through
 * hostOf.
 */
#include "support/StoragePaths.h"

#include "testsupport/TempDir.h"
#include "oslayer/HostPath.h"

#include <gtest/gtest.h>

namespace zel::test {

std::string hostOf(const std::string& windowsText)
{
    auto host = zel::os::toHostPath(windowsText);
    EXPECT_TRUE(host.has_value()) << windowsText;
    return host.value_or(std::string());
}

ZEL::GP::Path filePath(const std::string& windowsText)
{
    ZEL::GP::Path path(windowsText);
    path.setFileType(ZEL::GP::FileType::byIndex(0));
    return path;
}

void putFile(const std::string& windowsText, const std::string& bytes)
{
    // A failed write ends only this helper; the calling test goes on.
    ASSERT_TRUE(writeFile(hostOf(windowsText), bytes)) << windowsText;
}

} // namespace zel::test
