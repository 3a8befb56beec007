/*
 * Checks a file that is written line by line: how it is opened, what is on the disk after each
 * line, and how errors show. The file is read back while the writer still has it open, so a line
 * held in a buffer would be missed. The size-limit test runs its writer in a forked child and
 * judges it by the exit code and by the file left behind.
 */
#include "records/LineFile.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Mode = TLineFile::TMode;

class LineFileTest : public testing::Test {
protected:
    TemporaryFolder Folder;
    // Built from Folder, so it must stay declared after it: members are initialised in the order
    // of declaration.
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
        // Each case starts without the file, so a null Before really means that opening has to
        // create it.
        std::filesystem::remove(File);
        if (c.Before != nullptr)
            WriteBytes(File, c.Before);
        TLineFile file;
        ASSERT_TRUE(file.Open(File, Mode::Append)) << file.ErrorText();
        // Asked before the first write, so it tells of the content found on opening. An unfinished
        // last line already counts as content.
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
    // Append creates a missing file, but not a missing folder, so this open must fail.
    EXPECT_FALSE(file.Open(Folder.Path() / "no such folder" / "log.csv", Mode::Append));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.ErrorText().empty());
    EXPECT_FALSE(file.WriteLine("lost"));
}

TEST_F(LineFileTest, AFullDiskIsReported)
{
    TLineFile file;
    // This Linux device opens normally and fails each write for lack of space, so the error arises
    // in WriteLine and not in Open.
    ASSERT_TRUE(file.Open("/dev/full", Mode::Append));
    EXPECT_FALSE(file.WriteLine("nowhere to go"));
    EXPECT_FALSE(file.ErrorText().empty());
}

TEST_F(LineFileTest, AFullFileEndsWithItsLastWholeLineAndTakesNoMore)
{
    // A file-size limit stands in for a full disk: the system takes part of a line, then nothing.
    constexpr rlim_t Limit = 1000;
    const std::string line(36, 'x'); // 37 bytes with its break: the 28th line is cut at byte 1000
    const struct {
        Mode Opened;
        const char *Before;
    } cases[] = {{Mode::Replace, ""}, {Mode::Append, "kept;1\nkept;2\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Before);
        WriteBytes(File, c.Before);
        // The limit and the ignored signal hold for the whole process, so they are set in a child
        // and the test runner keeps its own.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The default action of SIGXFSZ ends the process. With it ignored, the write past the
            // limit returns an error that the writer can handle.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{Limit, Limit};
            TLineFile file;
            // Code 2 tells a failed setup from code 1, a writer that did not refuse as expected.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || !file.Open(File, c.Opened))
                std::_Exit(2);
            int lines = 0;
            // 100 lines would take 3700 bytes, far past the limit. The bound ends the loop even if
            // no write ever fails.
            while (lines < 100 && file.WriteLine(line))
                ++lines;
            // Refused from now on, though a shorter line would fit.
            const bool refused = file.Failed() && !file.ErrorText().empty() && !file.WriteLine("x");
            // _Exit runs no destructors, so the child does not tear down its copy of the fixture.
            std::_Exit(refused ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string text = ReadBytes(File);
        const std::string before = c.Before;
        EXPECT_EQ(text.substr(0, before.size()), before) << "nothing written before is lost";
        // Replace: 1000 / 37 gives 27 lines, 999 bytes. Append: 14 bytes are there already, and
        // 986 / 37 gives 26 lines, 976 bytes in all. The part of the line that did get written
        // must be gone again.
        const std::size_t whole = (Limit - before.size()) / (line.size() + 1);
        EXPECT_EQ(text.size(), before.size() + whole * (line.size() + 1)) << "only whole lines are left";
        EXPECT_EQ(text.back(), '\n');
    }
}

TEST_F(LineFileTest, AnAttachedPipeGetsEachLineAsItIsWritten)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    {
        TLineFile file;
        file.Attach(ends[1]);
        for (const char *line : {"first", "second"}) {
            ASSERT_TRUE(file.WriteLine(line));
            char got[16] = {};
            // This end of the pipe blocks while it is empty and the write end is open, so a line
            // held back in a buffer would hang the test here.
            const ssize_t n = ::read(ends[0], got, sizeof got - 1);
            EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), std::string(line) + "\n");
        }
    }
    // Writing no bytes leaves the pipe as it is, yet returns -1 if the descriptor has been closed.
    EXPECT_EQ(::write(ends[1], "", 0), 0) << "an attached descriptor stays open";
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace
