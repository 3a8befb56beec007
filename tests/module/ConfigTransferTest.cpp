/*
 * Checks how a configuration travels byte by byte between a record and a module's memory, over a
 * fake link. The fake module and the recorded user interface write into one shared trace, so a
 * test can compare the exact order of reads, writes, status texts and pauses. Single-byte requests
 * come first, then whole reads and writes, and then the ways a transfer ends early: a link error,
 * a byte that reads back different, or no link at all.
 */
#include "tests/fakes/FakeModule.h"

#include "module/ConfigMemory.h"
#include "module/ConfigTransfer.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Each step pairs an address in the module's memory with a byte offset in the record. The three
// addresses are 63, 62 and 5, so a transfer that sorted them would show in the trace.
const std::vector<TConfigStep> ThreeSteps = {
    {SettingsAddress::Address, offsetof(TModuleConfig, Address)},
    {SettingsAddress::BaudCode, offsetof(TModuleConfig, BaudCode)},
    {SettingsAddress::AinRange(5), offsetof(TModuleConfig, AinRange) + 5},
};

class ConfigTransferTest : public FakeLinkTest {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        Data.ModuleAddress = 9;
        Connect();
        // The module reports its reads and writes into the same list as the recorder below, which
        // puts both in one sequence.
        Module.Trace = &Trace;
    }

    TTransferUi Recorder()
    {
        // No space is added after the word status; the one seen in the expected entries is the
        // first character of the text passed in.
        return {[this](const std::string &text) { Trace.push_back("status" + text); },
                [this] { Trace.push_back("pause"); }};
    }

    std::vector<std::string> Trace;
    TModuleConfig Config = DefaultModuleConfig();
};

// After the module address and the command, the request carries its values in pairs: memory
// address 40 twice, and for a write the value 0x0F, which is 15, twice.
TEST_F(ConfigTransferTest, ConfigBytesTravelAsCommands102And103OfBlock0)
{
    std::uint8_t value = 0;
    Module.Memory[40] = 0x5A;
    EXPECT_EQ(ReadConfigByte(Data, 40, value), 0);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(WriteConfigByte(Data, 40, 0x0F), 0);
    EXPECT_EQ(SendRequest(0), (std::vector<std::int32_t>{9, 102, 0, 0, 40, 40, 0, 0}));
    EXPECT_EQ(SendRequest(1), (std::vector<std::int32_t>{9, 103, 0, 0, 40, 40, 15, 15}));

    // Two requests have been sent already, so the third is the read below.
    Module.FailingSend = 3;
    Module.FailingError = 7;
    value = 0x33;
    EXPECT_EQ(ReadConfigByte(Data, 40, value), 7);
    EXPECT_EQ(value, 0x33) << "a failed read leaves the value alone";
}

TEST_F(ConfigTransferTest, ReadFillsTheRecordInStepOrderWithProgress)
{
    Module.Memory[63] = 17;
    Module.Memory[62] = 6;
    Module.Memory[5] = 3;
    EXPECT_EQ(ReadConfiguration(&Data, ThreeSteps, Config, Recorder()), TTransferOutcome::Completed);

    // Progress is shown once before the first byte and again after each one, and each later update
    // is followed by a pause so that it can be seen.
    EXPECT_EQ(Trace, (std::vector<std::string>{"status Probíhá čtení konfigurace z modulu (0 %)", "read 63",
                                               "status Probíhá čtení konfigurace z modulu (33 %)", "pause",
                                               "read 62", "status Probíhá čtení konfigurace z modulu (66 %)",
                                               "pause", "read 5",
                                               "status Probíhá čtení konfigurace z modulu (100 %)", "pause",
                                               "status Konfigurace přečtena."}));
    TModuleConfig expected = DefaultModuleConfig();
    expected.Address = 17;
    expected.BaudCode = 6;
    expected.AinRange[5] = 3;
    EXPECT_EQ(Config, expected);
}

TEST_F(ConfigTransferTest, ReadStopsAtALinkErrorKeepingTheBytesBefore)
{
    FakeDriver::SetErrorText(7, "Modul neodpovídá");
    Module.Memory[63] = 17;
    // The second request is the one for the speed code: the address read before it stays in the
    // record, and the speed code keeps its default.
    Module.FailingSend = 2;
    Module.FailingError = 7;
    EXPECT_EQ(ReadConfiguration(&Data, ThreeSteps, Config, Recorder()), TTransferOutcome::LinkError);

    EXPECT_EQ(Trace.back(), "status Modul neodpovídá");
    EXPECT_EQ(Module.Sends, 2);
    EXPECT_EQ(Config.Address, 17);
    EXPECT_EQ(Config.BaudCode, DefaultModuleConfig().BaudCode);
}

// Every byte takes two requests, a write and a read, with a pause between them; progress moves on
// only after the read.
TEST_F(ConfigTransferTest, WriteVerifiesEveryByteByReadingItBack)
{
    Config.Address = 200;
    Config.BaudCode = 11;
    Config.AinRange[5] = 4;
    EXPECT_EQ(WriteConfiguration(&Data, ThreeSteps, Config, Recorder()), TTransferOutcome::Completed);

    EXPECT_EQ(
        Trace,
        (std::vector<std::string>{
            "status Probíhá zápis konfigurace do modulu (0 %)", "write 63=200", "pause", "read 63",
            "status Probíhá zápis konfigurace do modulu (33 %)", "pause", "write 62=11", "pause", "read 62",
            "status Probíhá zápis konfigurace do modulu (66 %)", "pause", "write 5=4", "pause", "read 5",
            "status Probíhá zápis konfigurace do modulu (100 %)", "pause", "status Konfigurace zapsána."}));
    EXPECT_EQ(SendRequest(0), (std::vector<std::int32_t>{9, 103, 0, 0, 63, 63, 200, 200}));
}

TEST_F(ConfigTransferTest, WriteStopsAtAFailedWriteOrReadBack)
{
    // Requests 1 and 2 write and check the first byte, so 3 is the write of the second byte and 4
    // its read-back.
    for (int failingSend : {3, 4}) {
        SCOPED_TRACE(failingSend);
        Trace.clear();
        // The module keeps counting across rounds, so the count must restart for failingSend to
        // mean the same request again.
        Module.Sends = 0;
        Module.FailingSend = failingSend;
        Module.FailingError = 12;
        EXPECT_EQ(WriteConfiguration(&Data, ThreeSteps, Config, Recorder()), TTransferOutcome::LinkError);
        EXPECT_EQ(Trace.back(), "status chyba 12");
        EXPECT_EQ(Module.Sends, failingSend);
    }
}

TEST_F(ConfigTransferTest, WriteStopsAtAByteThatReadsBackDifferent)
{
    Config.BaudCode = 5;
    Module.ReadsBackAs[SettingsAddress::BaudCode] = 4;
    EXPECT_EQ(WriteConfiguration(&Data, ThreeSteps, Config, Recorder()), TTransferOutcome::Mismatch);

    EXPECT_EQ(Trace.back(), "status Chyba zápisu dat.");
    // Two bytes at two requests each make four; the transfer ends when 4 comes back instead of 5.
    EXPECT_EQ(Module.Sends, 4) << "the third byte is not written";
    EXPECT_EQ(Module.Memory[SettingsAddress::Address], Config.Address) << "no rollback";
}

TEST_F(ConfigTransferTest, ProgressIsStepTimesHundredDivSteps)
{
    // Only the number of steps matters for the percentage, so one step is repeated.
    const std::vector<TConfigStep> twelveSteps(12, ThreeSteps[0]);
    const std::vector<TConfigStep> eightSteps(8, ThreeSteps[0]);
    const auto percentages = [this](const std::vector<TConfigStep> &steps) {
        Trace.clear();
        ReadConfiguration(&Data, steps, Config, Recorder());
        std::string shown;
        for (const std::string &entry : Trace) {
            const auto open = entry.find('(');
            if (entry.starts_with("status") && open != std::string::npos) {
                // Takes the digits between the bracket and the next space, so "(33 %)" gives 33.
                // The closing status has no bracket and is left out.
                shown += entry.substr(open + 1, entry.find(' ', open) - open - 1) + ",";
            }
        }
        return shown;
    };
    // The division drops the remainder: 1 * 100 / 8 is 12, and 3 * 100 / 8 is 37.
    EXPECT_EQ(percentages(eightSteps), "0,12,25,37,50,62,75,87,100,");
    EXPECT_EQ(percentages(twelveSteps), "0,8,16,25,33,41,50,58,66,75,83,91,100,");
}

// A null pointer, a link that is not connected and a zero handle are all turned away before any
// status is shown or any request is sent.
TEST_F(ConfigTransferTest, NothingHappensWithoutAnInitialisedLink)
{
    TData notConnected = Data;
    notConnected.Connected = false;
    TData noHandle = Data;
    noHandle.LinkHandle = 0;
    // The list type is spelled out because nullptr and the two addresses have different types,
    // from which none could be deduced.
    for (const TData *data : std::initializer_list<const TData *>{nullptr, &notConnected, &noHandle}) {
        EXPECT_EQ(ReadConfiguration(data, ThreeSteps, Config, Recorder()), TTransferOutcome::NoLink);
        EXPECT_EQ(WriteConfiguration(data, ThreeSteps, Config, Recorder()), TTransferOutcome::NoLink);
    }
    EXPECT_TRUE(Trace.empty());
    EXPECT_EQ(Module.Sends, 0);
}

} // namespace
