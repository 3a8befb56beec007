/*
 * Checks that ExecutableFolder() gives an absolute path to the folder holding test_platform, the
 * file name this test relies on.
 */
#include "platform/ExecutablePath.h"

#include <gtest/gtest.h>

TEST(ExecutablePath, IsTheFolderHoldingThisTest)
{
    const auto folder = ExecutableFolder();
    ASSERT_TRUE(folder.is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "test_platform"));
}
