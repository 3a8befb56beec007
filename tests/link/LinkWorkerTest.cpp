/*
 * Checks that the calls to a driver are carried out on a thread of the link's own while the
 * callers wait for the result. One test lets two threads send at the same time and compares
 * replies and thread ids; the other replaces the way the calling thread waits and looks at the
 * order of the requests. Both use Echo, where a reply given to the wrong caller shows up as a
 * wrong byte.
 */
#include "tests/link/FakeLinkFixture.h"

#include "link/LinkWorker.h"
#include "link/ModuleRequest.h"

#include <atomic>
#include <set>
#include <thread>

namespace {

class LinkWorkerTest : public FakeLinkFixture {
protected:
    // One exchange whose D1 comes back as the reply's D1.
    std::uint8_t Echo(std::uint8_t d1)
    {
        std::uint8_t status = 0, d2 = 0, d3 = 0, d4 = 0, errorCode = 0;
        TReplyBuffer reply;
        ModuleRequest(ikComPort, Handle, 1, 0, 0, status, d1, d2, d3, d4, errorCode, reply);
        EXPECT_EQ(errorCode, 0);
        return d1;
    }
};

TEST_F(LinkWorkerTest, EveryDriverCallOfALinkRunsOnOneThreadBesideItsCallers)
{
    // Entry 4 of a request is D1, so the answer can be traced to its request.
    FakeDriver::SetResponder([](const std::array<std::uint8_t, 8> &request) {
        FakeDriver::Reply reply;
        reply.Data[0] = request[4];
        return reply;
    });
    ASSERT_EQ(LinkOpen(ikComPort, Handle, {}), 0);
    ASSERT_EQ(LinkSetConfig(ikComPort, Handle, 9600, 100, 2, 0), 0);

    // Two callers at once: each gets the answer to its own requests.
    constexpr int Exchanges = 50;
    std::atomic<int> mismatches = 0;
    std::thread other([&] {
        // This thread sends 100 to 149 and the main one 0 to 49. The ranges do not overlap, so a
        // swapped reply counts as a mismatch.
        for (int k = 0; k < Exchanges; ++k)
            mismatches += Echo(static_cast<std::uint8_t>(100 + k)) != 100 + k;
    });
    for (int k = 0; k < Exchanges; ++k)
        mismatches += Echo(static_cast<std::uint8_t>(k)) != k;
    // Taken before the join, since a joined thread object no longer has an id.
    const std::thread::id otherId = other.get_id();
    other.join();
    std::int32_t handle = Handle;
    // Closed before the calls are examined, so that Done is among them.
    ASSERT_EQ(LinkClose(ikComPort, handle), 0);

    EXPECT_EQ(mismatches, 0);
    std::set<std::thread::id> threads;
    for (const FakeDriver::Call &call : FakeDriver::Calls())
        threads.insert(call.Thread);
    ASSERT_EQ(threads.size(), 1u) << "Init, SetConfig, Send and Done";
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_NE(*threads.begin(), otherId);
    EXPECT_EQ(FakeDriver::CallsOf("Send").size(), 2u * Exchanges);
}

TEST_F(LinkWorkerTest, ACallerWaitsInItsOwnWayAndTheOrderOfItsRequestsHolds)
{
    // Static, so that the lambda below can use them without capturing anything.
    static std::atomic<int> waits = 0;
    static std::atomic<bool> waitingInside = false;
    // The function replaces only how this thread waits. It still has to end with WaitBlocking,
    // because the caller goes on to use the result as soon as it returns.
    SetLinkWaitOfThisThread([](TLinkCall &call) {
        ++waits;
        waitingInside = LinkCallWaiting();
        call.WaitBlocking();
    });
    ASSERT_EQ(OpenKind(ikComPort), 0);
    for (std::uint8_t d1 : {7, 3, 9})
        Echo(d1);
    // The setting belongs to the thread, which later tests share, so it is put back here.
    SetLinkWaitOfThisThread(nullptr);

    EXPECT_EQ(waits, 4) << "the open and three exchanges";
    EXPECT_TRUE(waitingInside);
    // The flag holds only while a call is being waited for.
    EXPECT_FALSE(LinkCallWaiting());
    const auto sends = FakeDriver::CallsOf("Send");
    ASSERT_EQ(sends.size(), 3u);
    // The values 7, 3, 9 are out of numerical order, so only sending in the order of the calls
    // gives this sequence.
    for (std::size_t k = 0; k < sends.size(); ++k)
        EXPECT_EQ(sends[k].Request.at(4), (std::array<int, 3>{7, 3, 9}[k]));
}

} // namespace
