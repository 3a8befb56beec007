#include "tests/fakes/FakeModule.h"

#include "module/WordExchange.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class WordExchangeTest : public FakeLinkTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so it has to be called explicitly.
        FakeLinkTest::SetUp();
        Data.ModuleAddress = 9;
        Connect();
        FakeDriver::SetErrorText(0, "Bez chyby");
        FakeDriver::SetErrorText(7, "Modul neodpovídá");
    }

    // The queued reply serves a single send, so each expected failure needs its own call.
    static void FailNextSend()
    {
        FakeDriver::Reply failed;
        failed.Error = 7;
        FakeDriver::QueueReply(failed);
    }
};

TEST_F(WordExchangeTest, EachOperationSendsOneRequestOfItsCommand)
{
    const struct {
        const char *Operation;
        // Returning void lets one table hold operations whose results have different types.
        std::function<void(const TModuleTarget &)> Run;
        std::vector<std::int32_t> Request;
    } cases[] = {
        {"inputs", [](const TModuleTarget &t) { ReadDigitalInputs(t); }, {9, 0, 64, 0, 0, 0, 0, 0}},
        {"status", [](const TModuleTarget &t) { ReadStatusRegister(t); }, {9, 100, 0, 0, 0, 0, 0, 0}},
        {"clear", [](const TModuleTarget &t) { ClearStatusRegister(t); }, {9, 101, 0, 0, 0, 0, 0, 0}},
        {"outputs",
         [](const TModuleTarget &t) {
             WriteDigitalOutputs(t, {0x01, 0x02, 0x80, 0x00});
         },
         {9, 1, 64, 0, 0x01, 0x02, 0x80, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Operation);
        // Drops the requests of earlier cases, so that request 0 is the one sent by this case.
        FakeDriver::Reset();
        c.Run(TargetOf(Data));
        ASSERT_EQ(FakeDriver::CallsOf("Send").size(), 1u);
        EXPECT_EQ(SendRequest(0), c.Request);
    }
}

TEST_F(WordExchangeTest, AReadingGivesTheWordAndTheDriversTextOnlyWhenGood)
{
    FakeDriver::Reply answer;
    answer.Data = {0x74, 0x00, 0x01, 0x80};
    FakeDriver::QueueReply(answer);
    const TWordRead good = ReadStatusRegister(TargetOf(Data));
    EXPECT_TRUE(good.Good);
    EXPECT_EQ(good.Word, (TBitWord{0x74, 0x00, 0x01, 0x80}));
    // The driver's text for code 0 comes with a good reading too, with a blank in front.
    EXPECT_EQ(good.StatusText, " Bez chyby");

    FailNextSend();
    const TWordRead failed = ReadDigitalInputs(TargetOf(Data));
    EXPECT_FALSE(failed.Good);
    EXPECT_EQ(failed.StatusText, " Modul neodpovídá");
}

TEST_F(WordExchangeTest, WritesAndClearsSayOnlyWhatTheWindowShows)
{
    const TWordWrite written = WriteDigitalOutputs(TargetOf(Data), {});
    EXPECT_TRUE(written.Written);
    EXPECT_EQ(written.ErrorCode, 0);
    EXPECT_EQ(written.StatusText, " Data zapsána");
    EXPECT_EQ(ClearStatusRegister(TargetOf(Data)), std::nullopt) << "a good clear shows nothing";
    FailNextSend();
    const TWordWrite failed = WriteDigitalOutputs(TargetOf(Data), {});
    EXPECT_FALSE(failed.Written);
    EXPECT_EQ(failed.ErrorCode, 7);
    EXPECT_EQ(failed.StatusText, " Modul neodpovídá");
    FailNextSend();
    EXPECT_EQ(ClearStatusRegister(TargetOf(Data)), " Modul neodpovídá");
}

} // namespace
