#include "tests/fakes/FakeModule.h"

#include "module/BusScan.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// Modules that answer only at their own speed, behind the fake driver: the speed is the one
// the last SetConfig set.
class BusScanTest : public FakeLinkTest {
protected:
    // A module on the simulated bus. With a non-zero Error it still answers at its own speed, but
    // each request gets that code instead of name bytes.
    struct Placed {
        std::int32_t Baud;
        std::string Name; // 12 characters: type name and version
        std::int32_t Error = 0;
    };

    // The responder looks into Bus and SilenceCode at the moment of each request, so a test may
    // change them after this call.
    void Attach()
    {
        Connect();
        FakeDriver::SetResponder([this](const std::array<std::uint8_t, 8> &request) {
            // Requests are noted before it is decided whether anyone answers, so silent addresses
            // are counted too.
            Asked.push_back({request[0], Baud()});
            FakeDriver::Reply reply;
            const auto module = Bus.find(request[0]);
            if (module == Bus.end() || module->second.Baud != Baud()) {
                reply.Error = SilenceCode;
                return reply;
            }
            if (module->second.Error != 0) {
                reply.Error = module->second.Error;
                return reply;
            }
            // Each request fetches four characters, with request[2] as the index of the group: 0,
            // 1 and 2 cover the 12 characters of a name. A shorter name or a higher index makes
            // at() throw.
            for (std::size_t i = 0; i < 4; ++i)
                reply.Data[i] = static_cast<unsigned char>(module->second.Name.at(request[2] * 4u + i));
            return reply;
        });
    }

    static std::int32_t Baud()
    {
        // The second argument of SetConfig is the speed, after the link handle; before any call
        // the speed counts as 0.
        const auto configured = FakeDriver::CallsOf("SetConfig");
        return configured.empty() ? 0 : static_cast<std::int32_t>(configured.back().Args.at(1));
    }

    static std::vector<std::uint8_t> AllAddresses()
    {
        std::vector<std::uint8_t> addresses;
        for (int address = 0; address < 256; ++address)
            addresses.push_back(static_cast<std::uint8_t>(address));
        return addresses;
    }

    std::map<std::uint8_t, Placed> Bus;
    std::vector<std::pair<std::uint8_t, std::int32_t>> Asked; // address, speed
    std::int32_t SilenceCode = 4;
};

// Speeds form the outer loop and addresses the inner one, so modules are found in order of speed:
// 17 at 9600, then 0 at 19200, then 255 at 115200.
TEST_F(BusScanTest, FindsModulesAtMixedAddressesAndSpeedsAndAsksAFoundAddressNoMore)
{
    Bus = {{0, {19200, "KV-230  1.05"}}, {17, {9600, "KV-432  2.01"}}, {255, {115200, "KV-430  1.05"}}};
    Attach();
    TBusScanPlan plan{AllAddresses(), {9600, 19200, 115200}};
    plan.DriverParity = 1;
    std::vector<TBusScanProgress> progress;
    std::vector<std::uint8_t> reported;
    const TBusScanResult result =
        ScanBus(ikComPort, Data.LinkHandle, plan,
                {[&](const TBusScanProgress &step) { progress.push_back(step); },
                 [&](const TBusScanFound &found) { reported.push_back(found.Address); },
                 {}});

    EXPECT_EQ(result.Outcome, TBusScanOutcome::Completed);
    ASSERT_EQ(result.Found.size(), 3u);
    EXPECT_EQ(result.Found[0].Address, 17);
    EXPECT_EQ(result.Found[0].Baud, 9600);
    // The 12 characters "KV-432  2.01" split after the eighth, and " v." goes between the parts,
    // which makes three spaces in a row.
    EXPECT_EQ(result.Found[0].ModuleName, "KV-432   v.2.01");
    EXPECT_EQ(result.Found[1].Address, 0);
    EXPECT_EQ(result.Found[1].ModuleName, "KV-230   v.1.05");
    EXPECT_EQ(result.Found[2].Address, 255);
    EXPECT_EQ(result.Found[2].Baud, 115200);
    EXPECT_EQ(reported, (std::vector<std::uint8_t>{17, 0, 255}));

    // One attempt per request and the search timeout at each speed; around each identification
    // the link's usual settings. The COM kind takes no parity.
    const auto configured = FakeDriver::CallsOf("SetConfig");
    // One call opens each of the three speeds, and each of the three modules adds two: one to the
    // usual settings for its identification and one back to the search settings. Index 6 is
    // therefore the start of 115200.
    ASSERT_EQ(configured.size(), 3u + 3u * 2u);
    EXPECT_EQ(configured[0].Args, (std::vector<std::int64_t>{Data.LinkHandle, 9600, 20, 1}));
    EXPECT_EQ(configured[1].Args, (std::vector<std::int64_t>{Data.LinkHandle, 9600, 500, 2}));
    EXPECT_EQ(configured[2].Args, (std::vector<std::int64_t>{Data.LinkHandle, 9600, 20, 1}));
    EXPECT_EQ(configured[6].Args, (std::vector<std::int64_t>{Data.LinkHandle, 115200, 20, 1}));

    const auto askedAt = [&](std::uint8_t address) {
        return std::count_if(Asked.begin(), Asked.end(),
                             [&](const auto &ask) { return ask.first == address; });
    };
    EXPECT_EQ(askedAt(17), 1 + 3) << "the probe and the identification, then never again";
    // Address 0 is probed in vain at 9600 and answers at 19200, hence two probes; the three
    // further requests read its name.
    EXPECT_EQ(askedAt(0), 2 + 3);
    EXPECT_EQ(askedAt(1), 3);

    // Addresses that are skipped because they were found earlier still count as steps, so each
    // speed reports all 256. The last step is the third module itself, so a count of 3 there shows
    // that progress is reported after the address was asked.
    ASSERT_EQ(progress.size(), 3u * 256u);
    EXPECT_EQ(progress.back().Step, progress.back().Steps);
    EXPECT_EQ(progress.back().Found, 3u);
    EXPECT_EQ(progress[256].Baud, 19200);
    EXPECT_EQ(progress[256].Address, 0);
}

// Both modules share one speed, so finding only address 5 shows that the search ended there and
// did not go on to 9.
TEST_F(BusScanTest, EndsAtTheFirstModuleOrWhenAskedTo)
{
    Bus = {{5, {19200, "KV-430  1.05"}}, {9, {19200, "KV-430  1.05"}}};
    Attach();
    TBusScanPlan first{AllAddresses(), {9600, 19200}};
    first.FirstOnly = true;
    const TBusScanResult found = ScanBus(ikComPort, Data.LinkHandle, first);
    EXPECT_EQ(found.Outcome, TBusScanOutcome::FoundFirst);
    ASSERT_EQ(found.Found.size(), 1u);
    EXPECT_EQ(found.Found[0].Address, 5);
    EXPECT_EQ(Asked.back().first, 5) << "nothing asked after the first module";

    Asked.clear();
    int asks = 0;
    // The stop question is put before each request: its first three calls return false and the
    // fourth true, which leaves exactly three requests sent.
    const TBusScanResult stopped = ScanBus(ikComPort, Data.LinkHandle, {AllAddresses(), {9600, 19200}},
                                           {{}, {}, [&] { return ++asks > 3; }});
    EXPECT_EQ(stopped.Outcome, TBusScanOutcome::Stopped);
    EXPECT_EQ(Asked.size(), 3u);
}

TEST_F(BusScanTest, SilentGarbledAndForeignRepliesAreNoModuleARefusalIsOneAndAFaultEndsTheSearch)
{
    struct Case {
        std::int32_t Code;
        TBusScanOutcome Outcome;
        std::size_t Found;
    };
    Attach();
    // Codes 4, 5 and 6 let the search go on to the module at address 3. Codes 7 and 13 end it at
    // address 1, the first one asked, so nothing is found and only one request was made.
    for (const Case &c : {Case{4, TBusScanOutcome::Completed, 1}, Case{5, TBusScanOutcome::Completed, 1},
                          Case{6, TBusScanOutcome::Completed, 1}, Case{7, TBusScanOutcome::LinkError, 0},
                          Case{13, TBusScanOutcome::LinkError, 0}}) {
        SCOPED_TRACE(c.Code);
        Bus = {{3, {9600, "KV-430  1.05"}}};
        SilenceCode = c.Code;
        Asked.clear();
        const TBusScanResult result = ScanBus(ikComPort, Data.LinkHandle, {{1, 3, 4}, {9600}});
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.Found.size(), c.Found);
        if (c.Outcome == TBusScanOutcome::LinkError) {
            EXPECT_EQ(result.ErrorCode, c.Code);
            EXPECT_EQ(result.ErrorText, "chyba " + std::to_string(c.Code));
            EXPECT_EQ(Asked.size(), 1u);
        }
    }

    // A module that answers with error 17 is present all the same: it is listed with that code and
    // an empty name.
    Bus = {{3, {9600, "", 17}}};
    SilenceCode = 4;
    const TBusScanResult refused = ScanBus(ikComPort, Data.LinkHandle, {{3}, {9600}});
    ASSERT_EQ(refused.Found.size(), 1u);
    EXPECT_EQ(refused.Found[0].ErrorCode, 17);
    EXPECT_EQ(refused.Found[0].ModuleName, "");
}

// The search waits briefly for a silent address; a module that has answered gets the link's usual
// timeout for its identification. Here a module answers only when the timeout allows 30 ms.
TEST_F(BusScanTest, AModuleThatAnsweredIsIdentifiedWithTheUsualTimeoutAndNeverListedAsRefusing)
{
    struct Case {
        const char *Name;
        std::int32_t Error; // of every identification request
        std::uint8_t Listed;
        bool Unanswered;
    };
    Connect();
    // The four rounds differ only in what follows the probe: the name arrives, no reply comes, the
    // reply is garbled, or the module refuses. Only a refusal counts as an answer to the
    // identification.
    for (const Case &c : {Case{"late", 0, 0, false}, Case{"silent", 4, 4, true}, Case{"garbled", 5, 5, true},
                          Case{"refusing", 17, 17, false}}) {
        SCOPED_TRACE(c.Name);
        FakeDriver::Reset();
        int requests = 0;
        // The lambda refers to this round's counter and case, so each round installs its own.
        FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &request) {
            FakeDriver::Reply reply;
            const auto configured = FakeDriver::CallsOf("SetConfig");
            const bool patient = configured.back().Args.at(2) > 30;
            // Under the short search timeout only the very first request to address 3 is answered;
            // later ones need a timeout above 30 ms, otherwise they look like silence.
            if (request[0] != 3 || (!patient && requests > 0)) {
                reply.Error = 4;
                return reply;
            }
            // The counter is still 0 for the probe, so the probe is answered even where the
            // identification is to fail.
            if (requests++ > 0 && c.Error != 0) {
                reply.Error = c.Error;
                return reply;
            }
            const std::string name = "KV-430  1.05";
            for (std::size_t i = 0; i < 4; ++i)
                reply.Data[i] = static_cast<unsigned char>(name.at(request[2] * 4u + i));
            return reply;
        });
        const TBusScanResult result = ScanBus(ikComPort, Data.LinkHandle, {{2, 3, 4}, {9600}});
        EXPECT_EQ(result.Outcome, TBusScanOutcome::Completed);
        ASSERT_EQ(result.Found.size(), 1u);
        EXPECT_EQ(result.Found[0].ErrorCode, c.Listed);
        EXPECT_EQ(IdentificationUnanswered(result.Found[0]), c.Unanswered);
        if (c.Listed == 0) {
            EXPECT_EQ(result.Found[0].ModuleName, "KV-430   v.1.05");
        }
        EXPECT_EQ(FakeDriver::CallsOf("SetConfig").back().Args.at(2), 20) << "searching on at address 4";
    }
}

// A speed that cannot be set is recorded with the driver's code, and no address is asked at it.
// The search still counts as completed.
TEST_F(BusScanTest, ASpeedTheDriverRefusesIsSkipped)
{
    Attach();
    FakeDriver::SetSetConfigResult(9);
    const TBusScanResult result = ScanBus(ikComPort, Data.LinkHandle, {{1, 2}, {691200}});
    EXPECT_EQ(result.Outcome, TBusScanOutcome::Completed);
    ASSERT_EQ(result.SkippedSpeeds.size(), 1u);
    EXPECT_EQ(result.SkippedSpeeds[0].Baud, 691200);
    EXPECT_EQ(result.SkippedSpeeds[0].Code, 9);
    EXPECT_TRUE(Asked.empty());
}

TEST(BusScanTiming, WaitIsTheWireTimeOfOneExchangePlusTheAnswerTime)
{
    struct Case {
        std::uint8_t Kind;
        std::int32_t Baud;
        std::int64_t WireMicroseconds;
        std::int32_t TimeoutMs;
        std::int32_t DriverTimeoutMs;
    };
    // Vexlink-2: 2 × 12 bytes × 10 bits. Modbus: 2 × 14 bytes × 11 bits and 3.5 characters of
    // silence, a fixed 1750 µs above 19200 Bd. The LAN driver gets the whole wait.
    for (const Case &c :
         {Case{ikComPort, 9600, 25000, 45, 20}, Case{ikComPort, 115200, 2084, 23, 20},
          Case{ikModbusCom, 9600, 32084 + 4010, 57, 20}, Case{ikModbusCom, 115200, 2674 + 1750, 25, 20},
          Case{ikLanConverter, 9600, 25000, 45, 45}}) {
        SCOPED_TRACE(std::to_string(c.Kind) + " at " + std::to_string(c.Baud));
        EXPECT_EQ(ExchangeWireTime(c.Kind, c.Baud).count(), c.WireMicroseconds);
        EXPECT_EQ(ScanTimeoutMs(c.Kind, c.Baud, DefaultAnswerTime), c.TimeoutMs);
        EXPECT_EQ(ScanDriverTimeoutMs(c.Kind, c.Baud, DefaultAnswerTime), c.DriverTimeoutMs);
    }
    EXPECT_EQ(CommonestSpeedsFirst().front(), 9600);
    EXPECT_EQ(CommonestSpeedsFirst().size(), 9u);
    EXPECT_EQ(DefaultSearchSpeeds(),
              (std::vector<std::int32_t>{9600, 19200, 115200, 57600, 38400, 4800, 2400}))
        << "the search window's and kvctl's, without the slow 1200 and 600 Bd";
}

} // namespace
