#include "records/LineFile.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Mode = TLineFile::TMode;

class LineFileTest : public testing::Test {
protected:
    TemporaryFolder Folder;
    std::filesystem::path File = Folder.Path() / "journal.csv";
};

TEST_F(LineFileTest, AppendingKeepsEveryByteAndStartsANewLineAfterAnUnfinishedOne)
{
    const struct {
        const char *Before;
        bool Empty;
        const char *After;
    } cases[] = {
        {nullptr, true, "new\n"},                             // created
        {"", true, "new\n"},                                  // there but empty
        {"old;1\nold;2\n", false, "old;1\nold;2\nnew\n"},     // lines kept as they were
        {"old;1\r\nedited", false, "old;1\r\nedited\nnew\n"}, // last line without its break
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.After);
        std::filesystem::remove(File);
        if (c.Before != nullptr)
            WriteBytes(File, c.Before);
        TLineFile file;
        ASSERT_TRUE(file.Open(File, Mode::Append)) << file.ErrorText();
        EXPECT_EQ(file.Empty(), c.Empty);
        ASSERT_TRUE(file.WriteLine("new"));
        EXPECT_EQ(ReadBytes(File), c.After) << "on the disk before the file is closed";
    }
}

TEST_F(LineFileTest, ReplacingStartsTheFileAfresh)
{
    WriteBytes(File, "an earlier log\n");
    TLineFile file;
    ASSERT_TRUE(file.Open(File, Mode::Replace));
    EXPECT_TRUE(file.Empty());
    ASSERT_TRUE(file.WriteLine("header"));
    EXPECT_EQ(ReadBytes(File), "header\n");
}

TEST_F(LineFileTest, AFileThatCannotBeOpenedSaysWhy)
{
    TLineFile file;
    EXPECT_FALSE(file.Open(Folder.Path() / "no such folder" / "log.csv", Mode::Append));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.ErrorText().empty());
    EXPECT_FALSE(file.WriteLine("lost"));
}

TEST_F(LineFileTest, AFullDiskIsReported)
{
    TLineFile file;
    ASSERT_TRUE(file.Open("/dev/full", Mode::Append));
    EXPECT_FALSE(file.WriteLine("nowhere to go"));
    EXPECT_FALSE(file.ErrorText().empty());
}

} // namespace
