#include "platform/FreeFileName.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(FreeFileName, ProposesANameBesideTheFilesThatAreThere)
{
    TemporaryFolder folder;
    const auto wanted = folder.Path() / "protokol-20270102-0001.pdf";
    EXPECT_EQ(FreeFileName(wanted), wanted);
    WriteBytes(wanted, "%PDF-");
    EXPECT_EQ(FreeFileName(wanted), folder.Path() / "protokol-20270102-0001-2.pdf");
    WriteBytes(folder.Path() / "protokol-20270102-0001-2.pdf", "%PDF-");
    // A dangling link is taken as there: the save would write where it points.
    std::filesystem::create_symlink(folder.Path() / "gone", folder.Path() / "protokol-20270102-0001-3.pdf");
    EXPECT_EQ(FreeFileName(wanted), folder.Path() / "protokol-20270102-0001-4.pdf");
}

} // namespace
