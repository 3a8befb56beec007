/*
 * Takes module memories through a file and back, and checks that a bus starts from what the file
 * holds. Loading changes only the modules the file mentions, and changes nothing if any line is
 * bad. The restart tests build a second bus from the same options after the first is gone, so the
 * file is all that connects the two.
 */
#include "sim/MemoryFile.h"
#include "sim/BusSetup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace kvsim {
namespace {

class MemoryFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("kvsim-memory-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        file_ = folder_ / "modules.mem";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    std::filesystem::path file_;
};

TEST_F(MemoryFileTest, SavesAndLoadsEveryModule)
{
    MemoryImage saved{{0, ConfigMemory(1, false)}, {1, ConfigMemory(2, true)}};
    // The cells lie at the edges: the last one of block 30 and the first one of block 31.
    saved.at(0).Write(30, 255, 0x12);
    saved.at(1).Write(0, 63, 9);
    saved.at(1).Write(31, 0, 0x00);
    std::string error;
    ASSERT_TRUE(SaveMemoryFile(file_, saved, error)) << error;

    // Built with other values than the saved ones, so equality below can come only from the file.
    MemoryImage loaded{{0, ConfigMemory(5, false)}, {1, ConfigMemory(6, true)}, {2, ConfigMemory(7, false)}};
    ASSERT_TRUE(LoadMemoryFile(file_, loaded, error)) << error;
    EXPECT_EQ(loaded.at(0), saved.at(0));
    EXPECT_EQ(loaded.at(1), saved.at(1));
    EXPECT_EQ(loaded.at(2), ConfigMemory(7, false)) << "a module the file does not know keeps its memory";
    // One entry in the folder means that just the memory file itself is left after saving.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << "no temporary left";
}

TEST_F(MemoryFileTest, AMissingFileLeavesTheFactoryState)
{
    MemoryImage image{{0, ConfigMemory(3, false)}};
    std::string error;
    EXPECT_TRUE(LoadMemoryFile(file_, image, error));
    EXPECT_EQ(image.at(0), ConfigMemory(3, false));
}

TEST_F(MemoryFileTest, ABrokenFileIsReportedAndChangesNothing)
{
    // A row needs sixteen bytes. The cases are a short row, a block 7, a row starting at 0xF8 that
    // would run to 264 and past the 256 cells, a value of 0x100, and plain text.
    for (const char *text : {"0 0 00: 01 02\n", "0 7 00: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n",
                             "0 0 f8: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n",
                             "0 0 00: 100 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n", "garbage\n"}) {
        // The first line is valid on purpose: a loader that applied lines as it read them would
        // already have changed module 0. The temporary stream closes at the end of the statement,
        // so the file is complete before it is loaded.
        std::ofstream(file_) << "0 0 10: 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01\n" << text;
        MemoryImage image{{0, ConfigMemory(3, false)}};
        std::string error;
        EXPECT_FALSE(LoadMemoryFile(file_, image, error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(image.at(0), ConfigMemory(3, false)) << text;
    }
}

TEST_F(MemoryFileTest, ANewAddressWrittenToTheModuleIsAnsweredAfterARestart)
{
    KvsimOptions options;
    options.Modules = {{ModuleModel::KV430, 1}, {ModuleModel::KV230, 2}};
    options.MemoryFile = file_;
    std::string error;
    {
        SimulatedBus bus;
        ASSERT_TRUE(SetUpBus(options, bus, error)) << error;
        // Module 2 gets address 9 for its next start, and an ordinary cell of module 1 is changed
        // as well.
        ASSERT_TRUE(bus.Exchange({2, 103, 0, 0, {63, 63, 9, 9}}));
        ASSERT_TRUE(bus.Exchange({1, 103, 30, 0, {8, 8, 0x44, 0x44}}));
        EXPECT_TRUE(bus.Answers(2)) << "until the restart";
        EXPECT_FALSE(bus.Answers(9));
    }
    SimulatedBus restarted;
    ASSERT_TRUE(SetUpBus(options, restarted, error)) << error;
    // The options still name address 2; the stored 9 takes precedence.
    EXPECT_TRUE(restarted.Answers(9));
    EXPECT_FALSE(restarted.Answers(2));
    const auto kept = restarted.Exchange({1, 102, 30, 0, {8, 8, 0, 0}});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Reply.Data[2], 0x44);
}

TEST_F(MemoryFileTest, ModulesThatWouldShareAnAddressAreRefused)
{
    KvsimOptions options;
    options.Modules = {{ModuleModel::KV430, 1}, {ModuleModel::KV230, 2}};
    options.MemoryFile = file_;
    std::string error;
    {
        SimulatedBus bus;
        ASSERT_TRUE(SetUpBus(options, bus, error)) << error;
        // The write is accepted although address 1 is taken, because the new address does not
        // count yet. The clash appears only at the next set-up, which must fail and name the
        // address.
        ASSERT_TRUE(bus.Exchange({2, 103, 0, 0, {63, 63, 1, 1}}));
    }
    SimulatedBus restarted;
    EXPECT_FALSE(SetUpBus(options, restarted, error));
    EXPECT_NE(error.find("address 1"), std::string::npos) << error;
}

} // namespace
} // namespace kvsim
